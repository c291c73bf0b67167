#pragma once
// Cone weapons: the owner's FieldOfView starts the attack; on the attack frame every
// killable character inside the cone's geometry is hit and the props seen are smashed.
// Sword, bat and the zombie bite differ in whom they hit and what the hit does.
#include "game/characters/field_of_view.h"
#include "game/weapons/weapon_base.h"

namespace game {

class ConeFOVWeapon : public WeaponBase {
 public:
  explicit ConeFOVWeapon(Character* owner);
  /// The owner's cone record; throws std::runtime_error naming role and skin when missing or wrong.
  ConeFOVData LoadParameter() const;

  void OnUpdate() override;
  void OnAttackFrame() override;
  bool CanAttack() const override;
  bool IsInRange(engine::Vector3 position, float size) const override;
  bool HasTargetInRange() const override;
  void Renew() override;
  void CleanUp() override;

  virtual bool CanKill(Character* victim) const;
  /// The hit itself; answers whether the victim was actually taken.
  virtual bool Execute(Character* victim);
  virtual void DestroyBreakableObjects();
  /// Hits every killable character of the level; answers how many were taken.
  int KillAllInRange();
  FieldOfView& GetFieldOfView() { return fieldOfView; }

 protected:
  FieldOfView fieldOfView;
  std::vector<engine::Ref<engine::GameObject>> smashList;  ///< reused by DestroyBreakableObjects
  engine::LiveList<Character> victims_;                    ///< reused by KillAllInRange
};

class SwordWeapon : public ConeFOVWeapon {
 public:
  using ConeFOVWeapon::ConeFOVWeapon;
  bool Execute(Character* victim) override;
};

class BatWeapon : public ConeFOVWeapon {
 public:
  using ConeFOVWeapon::ConeFOVWeapon;
  bool Execute(Character* victim) override;
};

/// The Monster's bite: infects humans instead of killing them.
class ZombieWeapon : public ConeFOVWeapon {
 public:
  using ConeFOVWeapon::ConeFOVWeapon;
  bool CanKill(Character* victim) const override;
  bool Execute(Character* victim) override;
  static constexpr float EXTRA_TIME = 2.0f;      ///< seconds added to the victim's transformation
  static constexpr float RELEASE_DELAY = 0.6f;   ///< real seconds before the attacker moves again

 private:
  void BiteBlood(Character* victim) const;
};

}  // namespace game
