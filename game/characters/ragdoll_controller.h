#pragma once
// The switch between the animated figure and a ragdoll. The bodies sit on the figure's own
// parts (Body is the hips, Head, ArmL, ArmR, LegL, LegR under the controller's object) and
// are built at Awake when the template gives none: off, they are kinematic, collide with
// nothing and the animation poses the parts; on, they fall under their joints and drive the
// parts, and the figure's animation stops.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Animator;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

class RagdollController : public engine::Behaviour {
 public:
  /// Physics layer of the built bodies: ignored by default ray casts, so a lying body blocks no view.
  static constexpr int RAGDOLL_LAYER = 2;
  /// How far the stand-up point may move to reach the navigation mesh, metres.
  static constexpr float GROUND_SEARCH_DISTANCE = 3.0f;
  /// Sleep threshold of the built bodies, energy per kg (0.32 m/s, 0.63 rad/s). A fallen body
  /// creeps and its limbs roll for many seconds below anything one can see; at the bodies'
  /// default it would keep colliding and solving all that time.
  static constexpr float SLEEP_THRESHOLD = 0.05f;

  void Awake() override;

  /// On: the bodies fall and the animation stops; off: the character stands up where its model lay.
  virtual void SetRagdollActive(bool isActive);
  /// The navigation mesh point within GROUND_SEARCH_DISTANCE of `position`, else `position`.
  engine::Vector3 GetOnGroundPosition(engine::Vector3 position) const;

  bool Active() const { return active; }
  std::vector<engine::Rigidbody*> RagdollRigidbodies() const { return engine::Live(ragdollRigidbodies); }
  engine::Animator* Animator() const { return animator.Get(); }

  bool active = false;  ///< ragdoll on; the template's value applies at Awake
  /// The bodies; element 0 (the hips) is the one weapons and effects push.
  std::vector<engine::Ref<engine::Rigidbody>> ragdollRigidbodies;
  engine::Ref<engine::Animator> animator;  ///< the figure's animator; this object's or a parent's when unset
  engine::Ref<engine::Transform> hip;      ///< the hip part; its fall gives the facing when standing up
  float totalMass = 60.0f;               ///< kg shared out over the built bodies [Limit: > 0]
  engine::Vector3 DefaultLocalPosition;  ///< this object's local position at Awake
  engine::Quaternion DefaultLocalRotation;  ///< this object's local rotation at Awake

  template <class V>
  void Fields(V& v) {
    v("active", active);
    v("totalMass", totalMass);
  }

 private:
  struct PartRest {
    engine::Ref<engine::Transform> part;
    engine::Vector3 localPosition;
    engine::Quaternion localRotation;
  };
  void BuildFromParts();
  void ApplyBodies(bool on);
  void EnableFigureAnimation(bool on);
  std::vector<PartRest> rest_;  ///< the parts' poses before any fall, put back at stand-up
};

}  // namespace game
