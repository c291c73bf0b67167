/*
 * Changes an object's look at run time through its mesh material, particle system or animator. The
 * two material animators read their starting value from a material slot in Start, then advance it
 * and write it back each frame. The particle and animator watchers keep a flag between frames to
 * notice when playing ends or a state begins.
 */
#include "game/foundation/visual_modifiers.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderers.h"
#include "engine/tween/tweens.h"

namespace game {
namespace {

// Looks the slot up afresh on each call; a missing renderer or a slot out of range gives null, and
// callers then skip the material.
engine::Material* SlotMaterial(const engine::Component* c, int slot) {
  auto* r = c->GetComponent<engine::MeshRenderer>();
  if (!r || slot < 0 || slot >= static_cast<int>(r->sharedMaterials().size())) return nullptr;
  return r->sharedMaterials()[static_cast<size_t>(slot)].get();
}

}  // namespace

void MaterialModifier::Awake() {
  auto* r = GetComponent<engine::MeshRenderer>();
  if (!r) return;
  engine::Color c = isRandom ? engine::Color::HSVToRGB(engine::Random::Range(0.0f, 1.0f), 0.25f, 0.87f) : mainColor;
  r->material()->set_color(c);
}

engine::Material* MaterialValueModifier::Target() const { return SlotMaterial(this, targetMaterialSlot); }

void MaterialValueModifier::Start() {
  if (engine::Material* m = Target()) value = m->GetFloat(propertyName);
}

void MaterialValueModifier::Update() {
  value += speed;
  // Clamps, then reverses: at 0.95 with speed 0.1 and maximum 1, the value becomes 1 and the next
  // frame gives 0.9.
  if (value < valueMin) {
    value = valueMin;
    speed = -speed;
  } else if (value > valueMax) {
    value = valueMax;
    speed = -speed;
  }
  if (engine::Material* m = Target()) m->SetFloat(propertyName, value);
}

engine::Material* AutoScrollUV::Target() const { return SlotMaterial(this, targetMaterialSlot); }

void AutoScrollUV::Start() {
  if (engine::Material* m = Target()) offset = m->GetTextureOffset(propertyName);
}

void AutoScrollUV::Update() {
  offset += scrollSpeed * engine::Time::deltaTime();
  if (engine::Material* m = Target()) m->SetTextureOffset(propertyName, offset);
}

void AutoDestructorFX::Update() {
  auto* ps = GetComponent<engine::ParticleSystem>();
  if (!ps) return;
  // Not playing counts as finished only after play was seen, so an effect yet to start is not
  // despawned.
  if (ps->isPlaying()) {
    sawPlaying_ = true;
  } else if (sawPlaying_) {
    sawPlaying_ = false;
    engine::Pool::Despawn(gameObject());
  }
}

void AutoRandomValue::Update() {
  if (!animator_) animator_ = GetComponentInParent<engine::Animator>();
  engine::Animator* a = animator_.Get();
  if (!a) return;
  bool now = a->IsInState(layer, stateName);
  if (now && !inState_) OnStateEnter();
  inState_ = now;
}

void AutoRandomValue::OnStateEnter() {
  shouldStop = false;
  // The delayed call can outlive this component, hence a handle that is checked when it fires.
  engine::Ref<AutoRandomValue> self(this);
  engine::Tweens::DelayedCall(stateLength * percentCompleteBeforeCallTrigger, [self] {
    if (AutoRandomValue* s = self.Get()) s->SetTrigger();
  }, false);
}

void AutoRandomValue::SetTrigger() {
  engine::Animator* a = animator_.Get();
  if (!a) return;
  // shouldStop is tested here because OnDisable may have set it during the delay.
  if (a->GetInteger(valueParameter) == stopValue || shouldStop) return;
  // Both ends included.
  a->SetInteger(valueParameter, engine::Random::Range(minValue, maxValue + 1));
  if (!transitionParameter.empty()) a->SetTrigger(transitionParameter);
}

}  // namespace game
