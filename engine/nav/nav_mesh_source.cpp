#include "engine/nav/nav_mesh_source.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/nav_mesh_system.h"

namespace engine {

void NavMeshSource::InternalAwake() {
  Component::InternalAwake();
  // The system must exist before the scene finishes loading so it sees the load.
  NavMeshSystem::Get();
}

void NavMeshSource::AppendTriangles(NavGeometry& out) const {
  const Transform* t = transform();
  if (shape == NavMeshSourceShape::Box) {
    Vector3 h = size * 0.5f;
    Vector3 c[8];
    for (int i = 0; i < 8; ++i)
      c[i] = t->TransformPoint(center + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
    // Corner bits: 1 = +x, 2 = +y, 4 = +z. Each face is listed counter-clockwise seen from
    // outside, so cross(b - a, c - a) points out (mirroring scales flip it; see below).
    static constexpr int FACES[6][4] = {
        {2, 6, 7, 3},  // +y
        {0, 1, 5, 4},  // -y
        {1, 3, 7, 5},  // +x
        {0, 4, 6, 2},  // -x
        {4, 5, 7, 6},  // +z
        {0, 2, 3, 1},  // -z
    };
    Vector3 s = t->lossyScale();
    bool mirrored = (s.x * s.y * s.z) < 0;
    for (auto& f : FACES) {
      Vector3 a = c[f[0]], b = c[f[1]], cc = c[f[2]], d = c[f[3]];
      if (mirrored) {
        out.AddTriangle(a, cc, b, walkable);
        out.AddTriangle(a, d, cc, walkable);
      } else {
        out.AddTriangle(a, b, cc, walkable);
        out.AddTriangle(a, cc, d, walkable);
      }
    }
    return;
  }
  const int n = static_cast<int>(vertices.size());
  if (indices.size() % 3 != 0)
    Log::Warning("NavMeshSource on " + name() + ": index count is not a multiple of 3; the rest is ignored");
  int skipped = 0;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
      ++skipped;
      continue;
    }
    out.AddTriangle(t->TransformPoint(vertices[static_cast<size_t>(a)]),
                    t->TransformPoint(vertices[static_cast<size_t>(b)]),
                    t->TransformPoint(vertices[static_cast<size_t>(c)]), walkable);
  }
  if (skipped)
    Log::Warning("NavMeshSource on " + name() + ": " + std::to_string(skipped) +
                 " triangles with out-of-range indices skipped");
}

}  // namespace engine
