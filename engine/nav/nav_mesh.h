#pragma once
// Static queries on the baked navigation mesh of the current runtime. With no mesh baked
// every query answers "nothing found".
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

/// Result of a mesh query.
struct NavMeshHit {
  Vector3 position;      ///< point found on the mesh (or where a ray stopped)
  Vector3 normal;        ///< wall normal where a ray stopped; zero otherwise
  float distance = 0;    ///< [Limit: >= 0] metres from the query's source; Infinity when nothing found
  int mask = 0;          ///< area bit of the polygon found (1 << area), 0 when nothing found
  bool hit = false;      ///< true when something was found / the ray was blocked
};

/// Corners of a path, from the start to the end point.
class NavMeshPath {
 public:
  std::vector<Vector3> corners;                          ///< world points, start first
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;  ///< how far the path gets
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
  /// Sum of the corner-to-corner distances, metres.
  float Length() const;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;
  /// Nearest mesh point within `maxDistance` (3D) of `source`.
  static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
  /// Traces along the mesh surface from `source` to `target`: true when blocked (hit.position
  /// is where it stopped), false when the line is clear (hit.position = target on the mesh).
  static bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask);
  /// Path from `source` to `target`; false when no path at all (status PathInvalid).
  static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
};

}  // namespace engine
