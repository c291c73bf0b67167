#pragma once
// A character of a level: its role, its life, and the class-wide events that the level
// manager counts from. Movement, weapons, skins and the zombie transformation build on this.
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/game/game_types.h"

namespace game {

class Character : public engine::Behaviour {
 public:
  /// Raised for every character whose role actually changes (character, new role).
  static engine::Event<Character*, Role> OnRoleChanged;
  /// Raised when a character dies (victim, killer or nullptr).
  static engine::Event<Character*, Character*> OnDie;
  /// Raised when a character kills another (killer, victim).
  static engine::Event<Character*, Character*> OnKill;
  /// Raised for this character when it is renewed.
  engine::Event<Character*> OnRenew;

  Role GetRole() const { return role; }
  bool IsAlive() const { return isAlive; }
  bool IsPlayer() const { return isPlayer; }
  void SetPlayer(bool player) { isPlayer = player; }
  bool CanDie() const { return canDie; }
  void SetCanDie(bool v) { canDie = v; }
  bool CanKill() const { return canKill; }
  void SetCanKill(bool v) { canKill = v; }
  bool CanMove() const { return canMove; }
  void SetCanMove(bool v) { canMove = v; }
  void SetCanTurnToZombie(bool v) { canTurnToZombie = v; }
  ZombieState GetZombieState() const { return zombieState; }

  /// Sets the role; raises OnRoleChanged only when it changes.
  void SetRole(Role newRole);
  /// Kills the character (refused when it cannot die or is already dead). Answers whether it died.
  bool Die(Character* killer);
  /// Brings the character back to life where it stands.
  void Renew(bool resetResources);
  void Revive();
  /// The per-frame step of a character in play.
  void DoRoleAction();
  void BeginReTransform() {}
  void EndReTransform() {}
  /// Rises as a zombie after the transformation time plus `extraTime` seconds.
  void ResurrectAsZombie(float extraTime);
  void PlayVictory();
  void StopMoving() { isMoving = false; }

  Role role = Role::Human;
  bool isPlayer = false;
  int templateIndex = 0;  ///< index of the character template it was made from
  bool isAlive = true;
  bool canDie = true;
  bool canKill = true;
  bool canMove = true;
  bool canTurnToZombie = true;
  bool isMoving = false;
  bool isVictory = false;
  ZombieState zombieState = ZombieState::Human;
  float speed = 5.0f;  ///< units per second [Limit: >= 0]

  template <class V>
  void Fields(V& v) {
    v("role", role);
    v("speed", speed);
  }
};

}  // namespace game
