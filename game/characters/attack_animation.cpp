/*
 * Drives two links between a character's model animator and play. Each frame the blend moves the
 * weight of layer 1 towards the Run bool and gives layer 2 the rest, while the skill trigger
 * passes the clip's attack frame on to the weapon of the character that owns the model.
 */
#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/characters/attack_animation_controller.h"
#include "game/characters/character.h"
#include "game/characters/character_parts.h"
#include "game/characters/skill_anim_trigger.h"

namespace game {

void AttackAnimationController::Awake() {
  if (!animator) animator = GetComponent<engine::Animator>();
  if (!animator) animator = GetComponentInParent<engine::Animator>();
  overrideValue = 1.0f;
  engine::Animator* a = animator.Get();
  currentOverrideValue = a && a->layerCount() > 1 ? a->GetLayerWeight(1) : 0.0f;
}

void AttackAnimationController::Update() {
  engine::Animator* a = animator.Get();
  if (!a || a->layerCount() < 3) return;
  static const int RUN = engine::Animator::StringToHash("Run");
  float target = a->GetBool(RUN) ? 1.0f : 0.0f;
  // Five units of weight per second: a full swing from 0 to 1 takes 0.2 s, and a 0.02 s frame
  // moves it by at most 0.1.
  float step = 5.0f * engine::Time::deltaTime();
  currentOverrideValue += std::clamp(target - currentOverrideValue, -step, step);
  a->SetLayerWeight(1, currentOverrideValue);
  a->SetLayerWeight(2, 1.0f - currentOverrideValue);
}

Character* SkillAnimTrigger::Owner() const {
  if (skinCharacter) return skinCharacter->GetComponentInParent<Character>();
  return GetComponentInParent<Character>();
}

void SkillAnimTrigger::OnAnimationEvent(const std::string& name) {
  if (name == "AttackFrame") OnAttackFrame();
}

void SkillAnimTrigger::OnAttackFrame() {
  Character* c = Owner();
  if (c && c->GetWeapon()) c->GetWeapon()->OnAttackFrame();
}

}  // namespace game
