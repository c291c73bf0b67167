/*
 * Puts a weapon model on the ground and gives it, with its role, to the first suitable character
 * that comes close. SetRole and SetWeaponUser choose a model and hand it to ShowModel, which also
 * resets the state a pooled picker brings along. Update then looks for a taker until someone picks
 * it up or the model disappears. Each of these endings goes through Clean, which tells the
 * listeners, forgets them and returns the picker to the pool.
 */
#include "game/weapons/weapon_picker.h"

#include "game/sound/sound_manager.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/foundation/object_pool.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/role_data.h"

namespace game {

void WeaponPicker::Awake() {
  if (!sphere) sphere = transform()->Find("Sphere");
  if (!sphere) sphere = transform();
}

// A role outside the list, without data or without weapons leaves the model null, and ShowModel
// then removes the picker.
void WeaponPicker::SetRole(Role role) {
  GameManager* gm = GameManager::Instance;
  auto index = static_cast<size_t>(role);
  const RoleData* data = gm && index < gm->roleDatas.size() ? gm->roleDatas[index] : nullptr;
  engine::GameObject* shown = nullptr;
  if (data && !data->Weapons().empty()) {
    const auto& weapons = data->Weapons();
    shown = engine::Instantiate(weapons[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(weapons.size())))]);
  }
  ShowModel(shown, role);
}

void WeaponPicker::SetWeaponUser(engine::GameObject* source, Role role) {
  // A copy: the dying character still owns its model and destroys it when it is re-armed.
  const engine::Prefab* prefab = source ? source->sourcePrefab : nullptr;
  if (source && !prefab) {
    SetRole(role);  // a model built in place has no template to copy: show one of the role's
    return;
  }
  ShowModel(prefab ? engine::Instantiate(prefab) : nullptr, role);
}

void WeaponPicker::ShowModel(engine::GameObject* shown, Role role) {
  if (!sphere) Awake();
  if (engine::GameObject* old = model.Get(); old && old != shown) {
    old->SetActive(false);
    engine::Object::Destroy(old);
  }
  model = nullptr;
  Role_ = role;
  // Has to be set before the check for an empty model below: Clean returns at once when the picker
  // is not on the ground, and the picker would never go back to the pool.
  onGround_ = true;
  position = transform()->position();  // a pooled picker is placed afresh each time
  if (!shown) {
    engine::Log::Warning("Empty model. Going to clean up");
    Clean();
    return;
  }
  // A unit box at the model's position stands in when there is no mesh. The bounds are read before
  // the model is parented, as the sphere's scale and rotation would change them.
  engine::Bounds bounds(shown->transform()->position(), engine::Vector3(1, 1, 1));
  if (auto* mesh = shown->GetComponentInChildren<engine::MeshRenderer>(true)) bounds = mesh->bounds();
  engine::Vector3 centre = bounds.center - shown->transform()->position();
  float extent = bounds.size().magnitude();
  shown->transform()->SetParent(sphere, false);
  // Fits the model's diagonal into the radius less 0.5: a radius of 2 and a diagonal of 3 give 1.5
  // / 3 = 0.5. A model with almost no extent keeps scale 1, which avoids dividing by zero.
  float scale = extent > 1e-4f ? (radius - 0.5f) / extent : 1.0f;
  // When the picker's own transform serves as the sphere, it is not scaled or turned.
  if (sphere != transform()) {
    sphere->set_localScale(engine::Vector3(scale, scale, scale));
    sphere->set_localRotation(engine::Quaternion::Euler(0, 0, -90));
  }
  shown->SetActive(true);
  // Shifts the model back by its centre's offset, so that it sits around the sphere's origin even
  // if its pivot is elsewhere.
  shown->transform()->set_localPosition(centre * -1.0f);
  shown->transform()->set_localScale(engine::Vector3(1, 1, 1));
  shown->transform()->set_localRotation(engine::Quaternion::identity());
  model = shown;
}

void WeaponPicker::Clean() {
  if (!onGround_) return;
  // Cleared before the listeners run, so one that calls Clean again returns at once and the picker
  // is despawned a single time.
  onGround_ = false;
  OnRemoved.Invoke(this);
  // A pooled picker comes back with fresh listeners.
  OnPickedUp.Clear();
  OnRemoved.Clear();
  listeners_.clear();
  ObjectPool::Despawn(gameObject());
}

bool WeaponPicker::CanBeTakenBy(const Character* c) const {
  if (!c || !c->IsAlive() || c->GetRole() == Role::Monster) return false;
  // A character whose model has been taken off (pooled, ragdolled away) is not in play.
  if (c->scaleObject && !c->scaleObject->transform()->parent()) return false;
  engine::Vector3 at = c->transform()->position();
  engine::Vector3 here = transform()->position();
  if (std::fabs(at.y - position.y) >= 3.0f) return false;  // another floor
  float dx = at.x - here.x, dz = at.z - here.z;
  // A radius of 2 and a size of 1 give a limit of 2 + 1 = 3 for the squared distance, a reach of
  // about 1.73 units.
  float size = c->Size();
  // As designed: the reach is added unsquared to the squared size.
  return dx * dx + dz * dz <= radius + size * size;
}

void WeaponPicker::Update() {
  if (!onGround_) return;
  // The model may be destroyed or hidden from outside; a picker with nothing to show is removed.
  if (!engine::Exists(model) || !model->activeSelf()) {
    Clean();
    return;
  }
  LevelManager* level = LevelManager::Instance;
  if (!level) return;
  // The first character in the level's order that qualifies wins, even if another is nearer. The
  // return after Clean matters, since the picker is already back in the pool and must not arm a
  // second one.
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters)) {
    if (!CanBeTakenBy(c)) continue;
    if (c->skinChanger) c->skinChanger->ChangeWeapon(model->sourcePrefab, Role_);
    c->SetRole(Role_);
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayFxSound(Other::WeaponTake, SoundManager::SourceOf(c));
    OnPickedUp.Invoke(this);
    Clean();
    return;
  }
}

}  // namespace game
