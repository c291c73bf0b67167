#pragma once
// An agent that walks the navigation mesh: give it a destination and the navigation system
// steers it there with the crowd each frame, avoiding other agents.
#include <string_view>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

/// Quality of the steering around other agents; None turns avoidance and separation off.
enum class ObstacleAvoidanceType { None, LowQuality, MedQuality, GoodQuality, HighQuality };
/// The type a content name spells ("None", "LowQuality", ... as above); false leaves `out` as it was.
bool ObstacleAvoidanceTypeFromName(std::string_view name, ObstacleAvoidanceType& out);

class NavMeshAgent final : public Behaviour {
 public:
  float speed = 3.5f;             ///< [Limit: >= 0] top speed, m/s
  float acceleration = 8.0f;      ///< [Limit: >= 0] m/s²
  float angularSpeed = 120.0f;    ///< [Limit: >= 0] turn rate toward the velocity, deg/s
  float radius = 0.5f;            ///< [Limit: > 0] metres
  float height = 2.0f;            ///< [Limit: > 0] metres
  float baseOffset = 0.0f;        ///< metres between the mesh surface and the transform
  float stoppingDistance = 0.0f;  ///< [Limit: >= 0] stops this far (path length) from the destination, metres
  bool autoBraking = true;        ///< slow down before the destination (the crowd always brakes in the last 2 radii)
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQuality;  ///< steering quality
  int areaMask = NavMesh::AllAreas;  ///< area bits the agent may walk
  bool updatePosition = true;     ///< the system moves the transform after each crowd update
  bool updateRotation = true;     ///< the system turns the transform toward the velocity

  /// Computes the path at once; false when the agent is off the mesh or the point has no mesh nearby.
  bool SetDestination(Vector3 target);
  Vector3 destination() const { return destination_; }
  void set_destination(Vector3 target) { SetDestination(target); }
  /// Forgets the path; the agent slows to a stop.
  void ResetPath();
  /// Moves the agent to the mesh point nearest `position` (the path is dropped).
  bool Warp(Vector3 position);
  /// Moves the agent by `offset` along the mesh surface, without steering.
  void Move(Vector3 offset);

  /// Path length left from the agent to the destination, metres: 0 when arrived or without a
  /// path, Infinity when not on the mesh.
  float remainingDistance() const;
  /// remainingDistance() > distance, answered without walking the path when the agent is
  /// plainly further than that from its path's end (a patroller asks every frame).
  bool RemainingDistanceExceeds(float distance) const;
  NavMeshPathStatus pathStatus() const;
  bool hasPath() const;
  /// Paths are computed at once, so never pending.
  bool pathPending() const { return false; }
  bool isOnNavMesh() const;
  bool isStopped() const { return stopped_; }
  /// true halts the agent where it is and keeps its path; false resumes.
  void set_isStopped(bool stopped);
  /// Simulated position (where the transform goes when updatePosition).
  Vector3 nextPosition() const;
  void set_nextPosition(Vector3 p);
  Vector3 velocity() const;
  /// Moves the agent with this velocity during the next update, in place of steering.
  void set_velocity(Vector3 v);
  Vector3 desiredVelocity() const;
  /// The path the agent follows, as corners from its position (empty without a path).
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;

  void OnEnable() override;
  void OnDisable() override;
  const char* TypeName() const override { return "NavMeshAgent"; }

 private:
  friend class NavMeshSystem;
  int crowdIndex_ = -1;       // slot in the crowd, -1 when not in it
  Vector3 destination_;
  bool wantsPath_ = false;    // a destination was set and not reset
  bool stopped_ = false;
  bool arrived_ = false;
  bool pathTruncated_ = false;  // the corridor ends short of the destination because it was full
  bool hasVelocityOverride_ = false;
  Vector3 velocityOverride_;
  Vector3 lastSynced_;        // transform position the system last wrote
  Vector3 plannedGoal_;       // goal of the last path search
  bool warnedOffMesh_ = false;
  // The last destination asked for and the mesh point it snapped to: the same point asked
  // again, of the same mesh with the same area filter, snaps there again.
  bool snapKept_ = false;
  unsigned snapVersion_ = 0;
  unsigned short snapInclude_ = 0, snapExclude_ = 0;
  unsigned int snapRef_ = 0;
  float snapAsked_[3] = {0, 0, 0};
  float snapGoal_[3] = {0, 0, 0};
  mutable bool remainingValid_ = false;
  mutable float remaining_ = 0;
};

}  // namespace engine
