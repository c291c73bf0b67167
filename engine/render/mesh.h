#pragma once
// Triangle meshes: cached primitives and meshes built at run time. The GPU copy is refreshed
// lazily when the mesh is drawn; refreshing with the same or fewer vertices reuses every buffer.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string n) : name(std::move(n)) {}
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // Shared primitives, unit sized and centred on the origin (Plane: 10 x 10 in xz, facing up;
  // Capsule: height 2, radius 0.5; Cylinder: height 2, radius 0.5; Cone: height 1, radius 0.5).
  static std::shared_ptr<Mesh> Box();
  static std::shared_ptr<Mesh> Sphere();
  static std::shared_ptr<Mesh> Capsule();
  static std::shared_ptr<Mesh> Cylinder();
  static std::shared_ptr<Mesh> Cone();
  static std::shared_ptr<Mesh> Plane();
  /// 1 x 1 in xy, facing -z (sprites, particles).
  static std::shared_ptr<Mesh> Quad();
  /// A primitive by name ("Cube"/"Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane", "Quad");
  /// nullptr and an error for another name.
  static std::shared_ptr<Mesh> Primitive(std::string_view name);

  std::string name;  ///< for messages
  Bounds bounds;     ///< local-space box of the vertices (RecalculateBounds)
  /// A coarser version of the same shape, drawn into shadows and when small on screen (primitives have one).
  std::shared_ptr<Mesh> lowDetail;

  void SetVertices(std::span<const Vector3> v);
  void SetNormals(std::span<const Vector3> n);
  void SetColors(std::span<const Color> c);
  void SetUVs(std::span<const Vector2> uv);
  /// Three indices a triangle; an index past the vertex count is rejected with an error.
  void SetTriangles(std::span<const int> triangles);
  /// Smooth normals from the triangles (area weighted).
  void RecalculateNormals();
  void RecalculateBounds();
  /// Drops every vertex and triangle (keeps the buffers' capacity).
  void Clear();

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vector2>& uvs() const { return uvs_; }
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }

  /// Interleaved vertex data for the GPU: position, normal, colour, uv (12 floats a vertex).
  const std::vector<float>& PackedVertices();
  /// Changes since the last upload.
  bool dirty() const { return dirty_; }
  void MarkUploaded() { dirty_ = false; }

  /// GPU handles, owned by the render backend (0 = none yet).
  struct Gpu {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    size_t vertexCapacity = 0, indexCapacity = 0;  ///< in vertices / indices
    uint64_t context = 0;                          ///< context the handles belong to
  } gpu;

 private:
  std::vector<Vector3> vertices_, normals_;
  std::vector<Color> colors_;
  std::vector<Vector2> uvs_;
  std::vector<uint32_t> triangles_;
  std::vector<float> packed_;
  bool dirty_ = true;
};

/// Releases GPU handles of meshes destroyed while a context lives (set by the backend).
void SetMeshReleaseHook(void (*hook)(const Mesh::Gpu&));

}  // namespace engine
