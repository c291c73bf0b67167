#pragma once
// A small animal that follows its owner on the navigation mesh: it aims at a point in the
// half circle behind the owner, re-chosen every few seconds, and runs faster when left behind.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace game {

class Character;

class PetController : public engine::Behaviour {
 public:
  static constexpr float MAX_SPEED = 20;       ///< agent speed cap when far behind, units/s
  static constexpr float MAX_TURN_STEP = 10;   ///< degrees the pet turns per frame at most

  void Awake() override;
  void Update() override;
  /// Tells the owner its pet is gone, so it never reaches a destroyed pet.
  void OnDestroy() override;

  /// Places the pet behind `owner` and starts following it.
  virtual void Init(Character* owner);
  /// max(owner's speed, own speed), units/s.
  float Speed() const;
  int Id() const { return id; }
  void SetId(int v) { id = v; }
  engine::Animator* Animator() const { return animator; }
  /// The point the pet aims at next, relative to its owner.
  engine::Vector3 GetOffsetPositionTowardOwner();

  engine::Animator* animator = nullptr;          ///< Run bool, Action trigger (found on the pet when unset)
  engine::NavMeshAgent* navMeshAgent = nullptr;  ///< path finding only (added when missing)
  Character* owner = nullptr;                    ///< the followed character
  int id = -1;                                   ///< TypePet of this pet, -1 until set
  float radiusBehindOwner = 3;                   ///< distance of the follow point from the owner, units [Limit: > 0]
  engine::Ref<engine::Transform> transPlayer;    ///< the owner's transform
  float speed = 8;                               ///< own minimum speed, units/s [Limit: >= 0]
  engine::Vector3 offsetLastPosition;            ///< current follow offset
  float offsetTimeDelay = 2;                     ///< seconds one follow offset stays in use [Limit: >= 0]
  float offsetTimeCounter = 0;                   ///< seconds left for the current offset
  engine::Vector3 target;                        ///< last follow point

  template <class V>
  void Fields(V& v) {
    v("radiusBehindOwner", radiusBehindOwner);
    v("speed", speed);
    v("offsetTimeDelay", offsetTimeDelay);
  }

 private:
  void SetupAgent();
  /// The owner if it still exists (pets and owners are separate roots, destroyed in any order).
  Character* LiveOwner() const;
  engine::Ref<Character> ownerRef_;
};

}  // namespace game
