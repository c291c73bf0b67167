#pragma once
// Level geometry that the navigation mesh is baked from. Content puts one on each floor,
// ramp, wall and prop; only sources active in a loaded scene take part in a bake.
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

struct NavGeometry;

enum class NavMeshSourceShape { Box, Mesh };

class NavMeshSource final : public Component {
 public:
  NavMeshSourceShape shape = NavMeshSourceShape::Box;  ///< Box uses center/size, Mesh the lists
  Vector3 center;                 ///< box centre in object space, metres
  Vector3 size{1, 1, 1};          ///< [Limit: >= 0 each] box edge lengths in object space, metres
  std::vector<Vector3> vertices;  ///< mesh vertices in object space
  std::vector<int> indices;       ///< three per triangle, into `vertices`; cross(b-a, c-a) faces out
  /// true for floors and ramps (their up-facing triangles under the slope limit walk); false
  /// for walls and props, which block and are never walked on.
  bool walkable = true;

  /// Appends this source's triangles in world space (the object's position, rotation and
  /// scale applied). Bad indices are skipped with a warning.
  void AppendTriangles(NavGeometry& out) const;

  const char* TypeName() const override { return "NavMeshSource"; }

 protected:
  void InternalAwake() override;
};

}  // namespace engine
