#pragma once
// The computer-controlled movers, all steering through the owner's navigation agent: the
// patroller wanders between random mesh points, the chaser pursues a character, the target
// mover walks to an object.
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/characters/mover_fsm.h"
#include "game/game/game_types.h"

namespace game {

class AIMover : public MoveBehaviour {
 public:
  /// Takes the owner's agent (made when missing) and listens for deaths and the level end
  /// for as long as this mover lives.
  explicit AIMover(Character* owner);

  /// Common tick start: un-stop the agent, give it the owner's speed, store the position.
  void Move() override;
  /// The owner died: stop its agent.
  void StopMoving(Character* died);
  /// The level ended: stop the agent.
  void StopMoving(LevelResult result);

  engine::NavMeshAgent* NavAgent() const { return navMeshAgent.Get(); }

 protected:
  engine::Ref<engine::NavMeshAgent> navMeshAgent;  ///< the owner's agent

 private:
  engine::Subscription dieSub_;
  engine::Subscription levelEndSub_;
};

class AIPatroller : public AIMover {
 public:
  using AIMover::AIMover;
  engine::Vector3 GetNextPosition() override;
  void Move() override;
  void OnStart() override;
  /// A random reachable point 10..max(map size / 2, 50) units away; false when the mesh
  /// has no point near the drawn one.
  bool RandomPatrolPoint(engine::Vector3& point) const;

  float RestTime = 0.2f;          ///< seconds, length or upper bound of a rest [Limit: >= 0]
  bool IsRandomRestTime = false;  ///< each rest lasts uniform [0, RestTime]
  float reachDestinationTimeStamp = 0;  ///< seconds when the rest began; -1 while walking
  float nextRestTime = 0;               ///< seconds, length of the current rest [Limit: >= 0]
};

class AIChaser : public AIMover {
 public:
  using AIMover::AIMover;
  engine::Vector3 GetNextPosition() override;
  void Move() override;
  void OnExit() override;
  /// Where to head: short of the target by half the owner's view mesh size, on the mesh.
  engine::Vector3 ChasePoint() const;

  engine::Ref<Character> Target;  ///< the character chased, set by ChaseTransition
};

class AIMoveToTarget : public AIMover {
 public:
  using AIMover::AIMover;
  engine::Vector3 GetNextPosition() override;
  void Move() override;

  engine::Ref<engine::Transform> Target;  ///< the object walked to, set by FindWeaponPickerTransition
};

}  // namespace game
