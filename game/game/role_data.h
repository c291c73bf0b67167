#pragma once
// What a role brings to a level: its skills, weapons, colour and movement figures.
#include <vector>

#include "engine/core/prefab.h"
#include "engine/math/math.h"
#include "game/game/game_types.h"

namespace game {

class RoleData {
 public:
  std::vector<game::Skill> skill;              ///< skills the role has
  std::vector<const engine::Prefab*> weapons;  ///< weapon users (model + behaviour) available to the role
  engine::Color color;                         ///< role colour (role buttons draw it at alpha 0.75)
  float speed = 0;                             ///< movement speed, units/s [Limit: >= 0]
  float turningSpeed = 0;                      ///< turning speed, degrees/s [Limit: >= 0]
  float hearingRadius = 0;                     ///< radius within which the role hears others, units [Limit: >= 0]
  float attackRangeScale = 1;                  ///< multiplier of the weapon's attack range [Limit: > 0]
  std::vector<int> listIdWeaponRandom;         ///< run-time bag of weapon indices not yet drawn

  const std::vector<game::Skill>& Skill() const { return skill; }
  const engine::Color& Color() const { return color; }
  float Speed() const { return speed; }
  float TurningSpeed() const { return turningSpeed; }
  float AttackRangeScale() const { return attackRangeScale; }
  float HearingRadius() const { return hearingRadius; }
  const std::vector<const engine::Prefab*>& Weapons() const { return weapons; }

  /// A weapon index drawn without repetition: every index once before any repeats.
  /// A role without weapons logs an error and answers -1.
  int GetIdWeaponRandom();

  template <class V>
  void Fields(V& v) {
    v("skill", skill);
    v("weapons", weapons);
    v("color", color);
    v("speed", speed);
    v("turningSpeed", turningSpeed);
    v("hearingRadius", hearingRadius);
    v("attackRangeScale", attackRangeScale);
  }
};

}  // namespace game
