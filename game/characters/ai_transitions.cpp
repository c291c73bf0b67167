/*
 * Decides when a computer-controlled character changes movers. A check that starts a chase or a
 * walk to a picker also stores what it found in the destination mover's Target before returning
 * true, so that mover knows where to go on its first tick. The checks that end those states read
 * the same mover back. The lists filled during searches are members, so their storage is reused
 * between checks.
 */
#include "game/characters/ai_transitions.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"

namespace game {

namespace {
float ReduceDetectRange(const Character* c) {
  return c->GetCollector() ? c->GetCollector()->GetResource(CollectibleType::ReduceDetectRange) : 0.0f;
}
}  // namespace

ChaseTransition::ChaseTransition(AIPatroller* from, AIChaser* to) : Transition(from, to), chaser_(to) {
  // A mover is made as its character turns: its list is sized then, not on its first check.
  if (LevelManager* level = LevelManager::Instance) characters_.Reserve(level->characters.size());
}

bool ChaseTransition::IsConditionFullfilled() {
  LevelManager* level = LevelManager::Instance;
  if (!level || level->characters.empty()) return false;
  float range = GameManager::Instance ? GameManager::Instance->AIDetectToChaseRange() : 10.0f;
  Character* owner = start->GetCharacter();
  engine::Vector3 own = owner->transform()->position();
  // The first match in list order wins, even if another character is nearer.
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters)) {
    // Aliveness is not asked: a dead human is picked and dropped on the next tick.
    if (!c || c->GetRole() == Role::Monster || c == owner) continue;
    float d2 = (c->transform()->position() - own).sqrMagnitude();
    float reduce = ReduceDetectRange(c);
    // The reduction is taken off in squares: with range 10 and reduce 6 the limit is 100 - 36 =
    // 64, so detection starts within 8 units, not 4. A reduction as large as the range prevents
    // detection altogether.
    if (d2 < range * range - reduce * reduce) {
      chaser_->Target = c;
      return true;
    }
  }
  return false;
}

bool ChaseOverTransition::IsConditionFullfilled() {
  Character* target = chaser_->Target.Get();
  if (!target || !target->IsAlive()) return true;
  if (target->GetRole() == Role::Monster) return true;
  Character* owner = start->GetCharacter();
  float d = engine::Vector3::Distance(owner->transform()->position(), target->transform()->position());
  // Here the reduction is linear, unlike in ChaseTransition: a hearing radius of 15 and a
  // reduction of 6 end the chase beyond 9 units.
  return d > owner->HearingRadius() - ReduceDetectRange(target);
}

FindWeaponPickerTransition::FindWeaponPickerTransition(AIPatroller* from, AIMoveToTarget* to)
    : Transition(from, to),
      timeToWait(engine::Random::Range(0.3f, 1.5f)),
      lastCheckedTime(engine::Time::time()),
      mover_(to) {
  pickers_.reserve(16);  // a level lays out a few pickers: looks in play then allocate nothing
}

bool FindWeaponPickerTransition::IsConditionFullfilled() {
  Character* owner = start->GetCharacter();
  if (owner->GetWeapon()) return false;
  float now = engine::Time::time();
  if (now - lastCheckedTime < timeToWait) return false;
  pickers_.clear();
  if (WeaponPickers::list) WeaponPickers::list(pickers_);
  engine::Vector3 own = owner->transform()->position();
  for (engine::Transform* p : pickers_) {
    if (!p) continue;
    // Squared distance, so 100 means 10 units.
    if ((p->position() - own).sqrMagnitude() < 100.0f) {
      mover_->Target = p;
      return true;
    }
  }
  // Only a look that finds nothing restarts the wait; after a find, the next check may look again
  // at once.
  timeToWait = engine::Random::Range(0.3f, 1.5f);
  lastCheckedTime = now;
  return false;
}

bool AIDestinationReachedTransision::IsConditionFullfilled() {
  engine::NavMeshAgent* agent = mover_->NavAgent();
  // Without an agent this stays false, so the walk is not reported as over.
  return agent && agent->remainingDistance() < 0.5f;
}

}  // namespace game
