#pragma once
// A capsule moved by game code rather than by forces: collide-and-slide on Bullet convex
// sweeps, stepping up small ledges and staying on the ground. It is a collider too, so
// rays and overlaps see it and rigid bodies bump into it.
#include <memory>
#include <vector>

#include "engine/physics/collider.h"

class btCapsuleShape;

namespace engine {

class CharacterController final : public Collider {
 public:
  CharacterController();
  ~CharacterController() override;

  float slopeLimit = 45.0f;     ///< steepest walkable slope, degrees [Limit: 0..90]
  float stepOffset = 0.3f;      ///< tallest ledge it steps onto, m [Limit: >= 0, < height]
  float skinWidth = 0.08f;      ///< contact allowance, m; a quarter of it (max 0.02) is kept as gap [Limit: > 0]
  float minMoveDistance = 0.0f;  ///< moves shorter than this are skipped, m [Limit: >= 0]

  /// Capsule radius, m [Limit: > 0]; scaled by the larger horizontal scale.
  float radius() const { return radius_; }
  void set_radius(float r);
  /// Total capsule height, m [Limit: >= 2 * radius]; scaled by the vertical scale.
  float height() const { return height_; }
  void set_height(float h);

  /// Moves by `motion` (world metres), sliding along what it hits. Returns where it touched.
  /// Does nothing while disabled or inactive.
  int Move(Vector3 motion);
  /// Walks at `speed` (m/s, y ignored) for this frame's delta time, falling under gravity.
  /// Returns isGrounded.
  bool SimpleMove(Vector3 speed);

  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return flags_; }
  /// Actual velocity of the last move, m/s.
  Vector3 velocity() const { return velocity_; }
  const char* TypeName() const override { return "CharacterController"; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) override;
  bool IsController() const override { return true; }
  void WorldPose(Vector3& pos, Quaternion& rot) const override;

 private:
  struct Sweep;
  bool SweepOnce(const Vector3& from, const Vector3& delta, Sweep& out) const;
  /// `stepTop`: world height above which a hit counts as a wall whatever its normal.
  void SlideMove(Vector3& pos, Vector3 move, int iterations, bool horizontal, float cosSlope, float stepTop);
  void Depenetrate(Vector3& pos);
  void RecordHit(const Sweep& s, const Vector3& dir, float len);
  void ScaledDims(float& r, float& h) const;

  float radius_ = 0.5f;
  float height_ = 2.0f;
  bool grounded_ = false;
  int flags_ = 0;
  Vector3 velocity_{};
  float fallSpeed_ = 0.0f;
  std::vector<ControllerColliderHit> hits_;
  std::vector<ControllerColliderHit> deliveredHits_;  ///< the last delivery's, kept for its storage
  std::vector<Ref<Collider>> deliveredColliders_;
  bool delivering_ = false;
};

}  // namespace engine
