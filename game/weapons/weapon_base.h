#pragma once
// What every weapon logic shares: the owner, the automatic attack, the attack frame, the
// smashed prop and the key it may drop.
#include <functional>

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "game/characters/character_parts.h"

namespace game {

class Character;
class WeaponUser;

class WeaponBase : public Weapon {
 public:
  explicit WeaponBase(Character* owner) : character(owner) {}
  /// The owner stops attacking and the model in hand plays its hit effect.
  void OnAttackFrame() override;
  /// Attacks whenever the last detection noted something.
  void OnUpdate() override;
  Character* Owner() const { return character; }
  /// The equipped weapon model of a character, or none.
  static WeaponUser* EquippedModel(const Character* c);

  /// Where a dropped key is placed when there is no collectible pool (tests, bare levels).
  static std::function<void(engine::Vector3)> keyDropped;

 protected:
  /// Drops the level key near `center` on the walkable area (nothing when none is near).
  static void SpawnKey(engine::Vector3 center);
  /// Break effect, sound, key request, then the prop goes.
  static void SmashProp(engine::GameObject* prop);
  /// Ragdoll on, push its first body, blood on it facing `bloodForward`.
  static void HitBody(Character* victim, engine::Vector3 impulse, float drag, engine::Vector3 bloodForward);

  Character* character;
};

}  // namespace game
