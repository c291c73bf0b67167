#pragma once
// A moving or placed object that cuts a hole in the navigation mesh while enabled (carving):
// agents path around it. A new obstacle is cut before the next mesh query or frame update;
// changes to its fields and moves beyond carvingMoveThreshold are applied once per frame.
// Every re-cut rebuilds the tiles under the old and the new hole, which gives their polygons
// new references: every agent whose path or surroundings touch them searches again. A moving
// obstacle therefore re-cuts only as often as its threshold asks, and one that lags behind by
// less than that is brought up to where it stands once it has stood still for
// carvingTimeToStationary; carvingLead cuts a running obstacle's hole where it is going.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

enum class NavMeshObstacleShape { Capsule, Box };

class NavMeshObstacle final : public Behaviour {
 public:
  NavMeshObstacleShape shape = NavMeshObstacleShape::Capsule;  ///< Capsule: radius/height, Box: size
  Vector3 center;                  ///< shape centre in object space, metres
  Vector3 size{1, 1, 1};           ///< [Limit: >= 0 each] box edges in object space, metres
  float radius = 0.5f;             ///< [Limit: > 0] capsule radius, metres
  float height = 2.0f;             ///< [Limit: > 0] capsule height, metres
  bool carving = true;             ///< cut the mesh; false leaves the mesh as it is
  float carvingMoveThreshold = 0.1f;  ///< [Limit: >= 0] metres moved before re-carving
  /// [Limit: >= 0] seconds standing still after which a hole left behind (by less than the
  /// threshold) is re-cut where the obstacle stands; 0 leaves it where it is.
  float carvingTimeToStationary = 0.0f;
  /// [Limit: >= 0] metres a moving obstacle's hole is cut ahead along its motion, and wider
  /// by as much: a straight run then re-cuts every carvingMoveThreshold + carvingLead, and the
  /// hole misses what it would cut where the obstacle is by at most their difference. At rest
  /// (carvingTimeToStationary) it is cut as it stands.
  float carvingLead = 0.0f;

  /// True while the obstacle is cut into the mesh.
  bool isCarved() const { return ref_ != 0; }

  void OnEnable() override;
  void OnDisable() override;
  const char* TypeName() const override { return "NavMeshObstacle"; }

 private:
  friend class NavMeshSystem;
  uint32_t ref_ = 0;          // tile-cache obstacle, 0 when none
  Vector3 carvedAt_;          // world centre of the hole last cut
  float carvedYaw_ = 0;       // degrees
  Vector3 carvedDims_;        // shape dimensions when last carved (world)
  NavMeshObstacleShape carvedShape_ = NavMeshObstacleShape::Capsule;
  Vector3 lastSeenAt_;        // world centre at the last frame's check
  float stillFor_ = 0;        // seconds it has not moved, as of that check
  bool carvedGrown_ = false;  // the hole was cut ahead and wider, for a moving obstacle
};

}  // namespace engine
