#pragma once
// The parts a character talks to that arrive with later modules: weapon logic, the ragdoll,
// the eye anchor and the weapon pickers. Each is a small interface whose defaults do nothing,
// so a character without the part behaves as if the call succeeded.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "game/characters/perspective_camera.h"
#include "game/characters/pet_controller.h"
#include "game/characters/ragdoll_controller.h"
#include "game/characters/skin_changer.h"
#include "game/game/game_types.h"

namespace game {

class Character;

/// Weapon logic of a role; started on construction, undone by CleanUp.
class Weapon {
 public:
  virtual ~Weapon() = default;
  virtual void CleanUp() {}
  virtual void Renew() {}
  /// One tick while the owner is in play.
  virtual void OnUpdate() {}
  virtual bool CanAttack() const { return false; }
  /// Whether a circle of radius `size` at `position` lies in the weapon's reach.
  virtual bool IsInRange(engine::Vector3 /*position*/, float /*size*/) const { return false; }
  /// Whether the last detection noted a target or a prop.
  virtual bool HasTargetInRange() const { return false; }
  /// The attack animation's hit moment.
  virtual void OnAttackFrame() {}

  /// Makes the weapon logic of a character's current role; none until weapons exist.
  static std::function<std::unique_ptr<Weapon>(Character*)> factory;
  static std::unique_ptr<Weapon> GetWeapon(Character* character) {
    return factory ? factory(character) : nullptr;
  }
};

/// The level's weapon pickers as the AI and dying characters use them; the weapon-picker
/// module fills these in.
struct WeaponPickers {
  /// Appends the pickers lying in the level, in the manager's order.
  static std::function<void(std::vector<engine::Transform*>&)> list;
  /// Drops a picker of `role` with `weaponModel` at a point.
  static std::function<void(Role, engine::GameObject* weaponModel, engine::Vector3)> spawn;
};

}  // namespace game
