#include "game/characters/character.h"

#include "engine/core/game_object.h"
#include "engine/diag/event_log.h"

namespace game {

engine::Event<Character*, Role> Character::OnRoleChanged;
engine::Event<Character*, Character*> Character::OnDie;
engine::Event<Character*, Character*> Character::OnKill;

void Character::SetRole(Role newRole) {
  if (newRole == role) return;
  role = newRole;
  engine::EventLog::Emit("role_changed", {{"character", gameObject()->name}, {"role", std::string(RoleName(role))}});
  OnRoleChanged.Invoke(this, role);
}

bool Character::Die(Character* killer) {
  if (!isAlive) return false;
  isAlive = false;
  isMoving = false;
  engine::EventLog::Emit("died", {{"character", gameObject()->name},
                                  {"killer", killer ? engine::EventLog::Fields(killer->gameObject()->name)
                                                    : engine::EventLog::Fields(nullptr)}});
  if (killer) OnKill.Invoke(killer, this);
  OnDie.Invoke(this, killer);
  return true;
}

void Character::Renew(bool) {
  isAlive = true;
  isVictory = false;
  zombieState = role == Role::Monster ? ZombieState::Zombie : ZombieState::Human;
  OnRenew.Invoke(this);
}

void Character::Revive() {
  isAlive = true;
  canMove = true;
}

void Character::DoRoleAction() {}

void Character::ResurrectAsZombie(float) { zombieState = ZombieState::Zombie; }

void Character::PlayVictory() { isVictory = true; }

}  // namespace game
