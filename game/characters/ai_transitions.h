#pragma once
// When a computer-controlled character switches movers: zombies between patrolling and
// chasing, unarmed characters between patrolling and walking to a weapon picker.
#include "engine/core/object.h"
#include "game/characters/ai_movers.h"
#include "game/characters/mover_fsm.h"

namespace game {

/// Patroller → chaser: the first non-monster of the level's list inside the detection range.
class ChaseTransition : public Transition {
 public:
  ChaseTransition(AIPatroller* from, AIChaser* to);
  bool IsConditionFullfilled() override;

 private:
  AIChaser* chaser_;
  engine::LiveList<Character> characters_;  ///< kept for the check every frame
};

/// Chaser → patroller: the target died, turned, or got out of hearing.
class ChaseOverTransition : public Transition {
 public:
  ChaseOverTransition(AIChaser* from, AIPatroller* to) : Transition(from, to), chaser_(from) {}
  bool IsConditionFullfilled() override;

 private:
  AIChaser* chaser_;
};

/// Patroller → target mover: an unarmed character goes for a weapon picker closer than 10.
class FindWeaponPickerTransition : public Transition {
 public:
  FindWeaponPickerTransition(AIPatroller* from, AIMoveToTarget* to);
  bool IsConditionFullfilled() override;

  float timeToWait;      ///< seconds between looks, uniform [0.3, 1.5]
  float lastCheckedTime; ///< seconds of game time of the last look

 private:
  AIMoveToTarget* mover_;
  std::vector<engine::Transform*> pickers_;  ///< kept between looks: a look allocates nothing
};

/// Target mover → patroller: the walk is over.
class AIDestinationReachedTransision : public Transition {
 public:
  AIDestinationReachedTransision(AIMoveToTarget* from, AIPatroller* to) : Transition(from, to), mover_(from) {}
  bool IsConditionFullfilled() override;

 private:
  AIMoveToTarget* mover_;
};

}  // namespace game
