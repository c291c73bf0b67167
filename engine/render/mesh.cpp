/*
 * Generates the built-in shapes, stores mesh data and packs it into one interleaved float array
 * for drawing. The shape functions collect vertices and indices in a Builder, whose Finish passes
 * them through the same public setters that other callers use. Vertices must be set before
 * triangles, because SetTriangles checks indices against the current vertex count. Built-in shapes
 * are made on first request and then shared, so editing one changes it for everybody holding it.
 * Data setters mark the mesh dirty, while bounds change only through RecalculateBounds, Clear or
 * direct assignment.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// While this is null, destroying a mesh leaves its GPU objects alone.
void (*g_releaseHook)(const Mesh::Gpu&) = nullptr;

// Add grows v, n and uv together, so one index addresses all three arrays, and returns the new
// vertex's index for use in t.
struct Builder {
  std::vector<Vector3> v, n;
  std::vector<Vector2> uv;
  std::vector<int> t;
  int Add(Vector3 p, Vector3 nn, Vector2 u) {
    v.push_back(p);
    n.push_back(nn);
    uv.push_back(u);
    return static_cast<int>(v.size()) - 1;
  }
  // Takes corners in order around the outline and splits the quad along the a-c diagonal, so both
  // triangles keep the winding of the outline.
  void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
  std::shared_ptr<Mesh> Finish(const char* name) {
    auto m = std::make_shared<Mesh>(name);
    m->SetVertices(v);
    m->SetNormals(n);
    m->SetUVs(uv);
    m->SetTriangles(t);
    m->RecalculateBounds();
    return m;
  }
};

// Front faces wind counter-clockwise seen from outside (GL's default).
std::shared_ptr<Mesh> MakeBox() {
  Builder b;
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vector3 n : normals) {
    // u must not be parallel to n or the cross product would vanish, so the top and bottom faces
    // use the x axis.
    Vector3 u = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    Vector3 r = Vector3::Cross(u, n);  // Cross(r, u) == n, so a→b→c turns counter-clockwise seen from outside
    // For n = +z, u is +y and r is +x, which puts the corners at (-0.5, -0.5), (0.5, -0.5), (0.5,
    // 0.5) and (-0.5, 0.5) with z = 0.5. Faces don't share vertices, as each needs its own flat
    // normal.
    Vector3 c = n * 0.5f;
    int a = b.Add(c - r * 0.5f - u * 0.5f, n, {0, 0});
    int bb = b.Add(c + r * 0.5f - u * 0.5f, n, {1, 0});
    int cc = b.Add(c + r * 0.5f + u * 0.5f, n, {1, 1});
    int d = b.Add(c - r * 0.5f + u * 0.5f, n, {0, 1});
    b.Quad(a, bb, cc, d);
  }
  return b.Finish("Box");
}

// A lathe of rings from bottom to top; each ring is (y, radius, normal y-tilt).
std::shared_ptr<Mesh> Lathe(const char* name, const std::vector<Vector3>& profile, int segments) {
  Builder b;
  int rings = static_cast<int>(profile.size());
  for (int i = 0; i < rings; ++i) {
    float y = profile[i].x, r = profile[i].y, ny = profile[i].z;
    // Runs one step past the circle: the seam repeats the first position with u = 1 instead of 0,
    // so the texture doesn't run backwards across the last segment.
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * Mathf::PI * s / segments;
      float cx = std::cos(a), sz = std::sin(a);
      // The horizontal part gets the length that makes the normal a unit vector. fmax guards
      // against ny rounding just past 1, which would give the root of a negative number.
      Vector3 n = Vector3(cx * std::sqrt(std::fmax(0.f, 1 - ny * ny)), ny, sz * std::sqrt(std::fmax(0.f, 1 - ny * ny)));
      // Dividing by rings - 1 means a profile needs at least two rings.
      b.Add({cx * r, y, sz * r}, n.normalized(), {static_cast<float>(s) / segments, static_cast<float>(i) / (rings - 1)});
    }
  }
  // A ring holds segments + 1 vertices because of the seam. With 12 segments the stride is 13, so
  // ring 1, step 2 starts at vertex 15 and the one above it is 28.
  int stride = segments + 1;
  for (int i = 0; i + 1 < rings; ++i)
    for (int s = 0; s < segments; ++s) {
      int a = i * stride + s, c = (i + 1) * stride + s;
      b.t.insert(b.t.end(), {a, c, a + 1, a + 1, c, c + 1});
    }
  return b.Finish(name);
}

// Adds its own rim vertices, since those of the side wall carry outward normals and would round
// off the edge in shading. The index order swaps with up so that both caps face away from the
// body.
void AddCap(Builder& b, float y, float r, int segments, bool up) {
  Vector3 n(0, up ? 1.f : -1.f, 0);
  int centre = b.Add({0, y, 0}, n, {0.5f, 0.5f});
  // Read after the centre is added, so it is the index of the first rim vertex.
  int first = static_cast<int>(b.v.size());
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * Mathf::PI * s / segments;
    b.Add({std::cos(a) * r, y, std::sin(a) * r}, n, {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
  }
  for (int s = 0; s < segments; ++s) {
    if (up)
      b.t.insert(b.t.end(), {centre, first + s + 1, first + s});
    else
      b.t.insert(b.t.end(), {centre, first + s, first + s + 1});
  }
}

std::shared_ptr<Mesh> MakeSphere(int rings, int segments) {
  std::vector<Vector3> p;
  for (int i = 0; i <= rings; ++i) {
    // Sweeps latitude from pole to pole; 12 rings means 15 degree steps and 13 profile points. The
    // end rings shrink to almost zero radius, so half the triangles touching them have practically
    // no area.
    float phi = -Mathf::PI / 2 + Mathf::PI * i / rings;
    p.push_back({0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi)});
  }
  return Lathe("Sphere", p, segments);
}

std::shared_ptr<Mesh> MakeCapsule(int half, int segments) {
  std::vector<Vector3> p;
  for (int i = 0; i <= half; ++i) {
    float phi = -Mathf::PI / 2 + (Mathf::PI / 2) * i / half;
    p.push_back({-0.5f + 0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi)});
  }
  // Starts again at the equator, so the profile holds radius 0.5 at both y = -0.5 and y = 0.5. The
  // band Lathe draws between these two rings is the straight side, and the whole capsule spans y
  // from -1 to 1.
  for (int i = 0; i <= half; ++i) {
    float phi = (Mathf::PI / 2) * i / half;
    p.push_back({0.5f + 0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi)});
  }
  return Lathe("Capsule", p, segments);
}

std::shared_ptr<Mesh> MakeCylinder(int seg) {
  Builder b;
  for (int i = 0; i < 2; ++i) {
    float y = i == 0 ? -1.f : 1.f;
    for (int s = 0; s <= seg; ++s) {
      float a = 2 * Mathf::PI * s / seg;
      b.Add({std::cos(a) * 0.5f, y, std::sin(a) * 0.5f}, {std::cos(a), 0, std::sin(a)}, {float(s) / seg, float(i)});
    }
  }
  for (int s = 0; s < seg; ++s) {
    // The upper ring starts after the seg + 1 vertices of the lower one.
    int a = s, c = seg + 1 + s;
    b.t.insert(b.t.end(), {a, c, a + 1, a + 1, c, c + 1});
  }
  AddCap(b, 1, 0.5f, seg, true);
  AddCap(b, -1, 0.5f, seg, false);
  return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> MakeCone(int seg) {
  Builder b;
  for (int s = 0; s <= seg; ++s) {
    float a = 2 * Mathf::PI * s / seg;
    Vector3 n = Vector3(std::cos(a), 0.5f, std::sin(a)).normalized();  // radius 0.5 over height 1
    b.Add({std::cos(a) * 0.5f, -0.5f, std::sin(a) * 0.5f}, n, {float(s) / seg, 0});
    // The tip is repeated for each step so that every copy can carry the slope normal of its own
    // direction; a single tip vertex could hold just one.
    b.Add({0, 0.5f, 0}, n, {float(s) / seg, 1});
  }
  // Base and tip vertices alternate, so step s has its base at 2s, its tip at 2s + 1 and the next
  // base at 2s + 2.
  for (int s = 0; s < seg; ++s) b.t.insert(b.t.end(), {2 * s, 2 * s + 1, 2 * s + 2});
  AddCap(b, -0.5f, 0.5f, seg, false);
  return b.Finish("Cone");
}

// A grid of 10 by 10 unit cells with 121 shared vertices, centred on the origin and facing up.
std::shared_ptr<Mesh> MakePlane() {
  Builder b;
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add({-5.f + x, 0, -5.f + z}, {0, 1, 0}, {float(x) / cells, float(z) / cells});
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      int a = z * (cells + 1) + x, c = a + cells + 1;
      b.t.insert(b.t.end(), {a, c, a + 1, a + 1, c, c + 1});
    }
  return b.Finish("Plane");
}

std::shared_ptr<Mesh> MakeQuad() {
  Builder b;
  int a = b.Add({-0.5f, -0.5f, 0}, {0, 0, -1}, {0, 0});
  int c = b.Add({0.5f, -0.5f, 0}, {0, 0, -1}, {1, 0});
  int d = b.Add({0.5f, 0.5f, 0}, {0, 0, -1}, {1, 1});
  int e = b.Add({-0.5f, 0.5f, 0}, {0, 0, -1}, {0, 1});
  // Wound by hand because the face looks along -z; Builder::Quad with the corners in the order a,
  // c, d, e would face +z.
  b.t.insert(b.t.end(), {a, d, c, a, e, d});
  return b.Finish("Quad");
}

// Takes the caller's static slot by reference, so the shape is built once and the slot keeps it
// alive until the program ends.
template <class F>
std::shared_ptr<Mesh> Cached(std::shared_ptr<Mesh>& slot, F make) {
  if (!slot) slot = make();
  return slot;
}

}  // namespace

// Passing null makes later destructors skip the release. That matters for the cached shapes, which
// are destroyed at program exit.
void SetMeshReleaseHook(void (*hook)(const Mesh::Gpu&)) { g_releaseHook = hook; }

Mesh::~Mesh() {
  if (g_releaseHook && (gpu.vao || gpu.vbo || gpu.ibo)) g_releaseHook(gpu);
}

std::shared_ptr<Mesh> Mesh::Box() { static std::shared_ptr<Mesh> m; return Cached(m, MakeBox); }
// Curved primitives carry a coarse twin for shadows and distant draws.
std::shared_ptr<Mesh> Mesh::Sphere() {
  static std::shared_ptr<Mesh> m;
  // The full sphere has 13 x 21 = 273 vertices, the coarse one 7 x 13 = 91.
  return Cached(m, [] { auto s = MakeSphere(12, 20); s->lowDetail = MakeSphere(6, 12); return s; });
}
std::shared_ptr<Mesh> Mesh::Capsule() {
  static std::shared_ptr<Mesh> m;
  return Cached(m, [] { auto s = MakeCapsule(6, 20); s->lowDetail = MakeCapsule(3, 12); return s; });
}
std::shared_ptr<Mesh> Mesh::Cylinder() {
  static std::shared_ptr<Mesh> m;
  return Cached(m, [] { auto s = MakeCylinder(24); s->lowDetail = MakeCylinder(12); return s; });
}
std::shared_ptr<Mesh> Mesh::Cone() {
  static std::shared_ptr<Mesh> m;
  return Cached(m, [] { auto s = MakeCone(24); s->lowDetail = MakeCone(12); return s; });
}
std::shared_ptr<Mesh> Mesh::Plane() { static std::shared_ptr<Mesh> m; return Cached(m, MakePlane); }
std::shared_ptr<Mesh> Mesh::Quad() { static std::shared_ptr<Mesh> m; return Cached(m, MakeQuad); }

// Names are case-sensitive, and an unknown one returns null, so callers must check the result.
std::shared_ptr<Mesh> Mesh::Primitive(std::string_view n) {
  if (n == "Cube" || n == "Box") return Box();
  if (n == "Sphere") return Sphere();
  if (n == "Capsule") return Capsule();
  if (n == "Cylinder") return Cylinder();
  if (n == "Cone") return Cone();
  if (n == "Plane") return Plane();
  if (n == "Quad") return Quad();
  Log::Error("Mesh: unknown primitive \"" + std::string(n) +
             "\" (expected Cube, Box, Sphere, Capsule, Cylinder, Cone, Plane or Quad)");
  return nullptr;
}

void Mesh::SetVertices(std::span<const Vector3> v) {
  vertices_.assign(v.begin(), v.end());
  dirty_ = true;
}
void Mesh::SetNormals(std::span<const Vector3> n) {
  normals_.assign(n.begin(), n.end());
  dirty_ = true;
}
void Mesh::SetColors(std::span<const Color> c) {
  colors_.assign(c.begin(), c.end());
  dirty_ = true;
}
void Mesh::SetUVs(std::span<const Vector2> uv) {
  uvs_.assign(uv.begin(), uv.end());
  dirty_ = true;
}

void Mesh::SetTriangles(std::span<const int> t) {
  if (t.size() % 3 != 0) {
    Log::Error("Mesh " + name + ": SetTriangles needs a multiple of 3 indices, got " + std::to_string(t.size()));
    return;
  }
  // All indices are checked before anything is stored, so a rejected list leaves the old triangles
  // in place. With 4 vertices, index 4 is already out of range.
  for (int i : t)
    if (i < 0 || i >= vertexCount()) {
      Log::Error("Mesh " + name + ": triangle index " + std::to_string(i) + " is outside the " +
                 std::to_string(vertexCount()) + " vertices");
      return;
    }
  triangles_.resize(t.size());
  for (size_t i = 0; i < t.size(); ++i) triangles_[i] = static_cast<uint32_t>(t[i]);
  dirty_ = true;
}

void Mesh::RecalculateNormals() {
  normals_.assign(vertices_.size(), Vector3::zero());
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    // SetVertices doesn't recheck stored triangles, so after shrinking the vertex list some may
    // point past its end; those are skipped.
    if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
    // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so large
    // faces pull a shared vertex's normal more than small ones.
    Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    normals_[a] += n;
    normals_[b] += n;
    normals_[c] += n;
  }
  // Vertices without a usable triangle sum to zero and get up, which avoids normalising a zero
  // vector.
  for (auto& n : normals_) n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up();
  dirty_ = true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds = Bounds();
    return;
  }
  // Starting from the first vertex rather than zero keeps the origin out of the box. A minimum of
  // (-1, 0, 0) and maximum of (3, 2, 0) give centre (1, 1, 0) and extents (2, 1, 0).
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (auto& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds.center = (mn + mx) * 0.5f;
  bounds.extents = (mx - mn) * 0.5f;
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  colors_.clear();
  uvs_.clear();
  triangles_.clear();
  bounds = Bounds();
  dirty_ = true;
}

// Writes 12 floats per vertex: position at 0, normal at 3, colour at 6, UV at 10. The result
// refers to packed_, which the next call overwrites, and dirty_ isn't cleared here.
const std::vector<float>& Mesh::PackedVertices() {
  size_t n = vertices_.size();
  packed_.resize(n * 12);
  // An attribute whose count differs from the vertex count is ignored as a whole and replaced by
  // up, white or zero, so a partly filled array is never read past its end.
  bool hasN = normals_.size() == n, hasC = colors_.size() == n, hasUV = uvs_.size() == n;
  float* p = packed_.data();
  for (size_t i = 0; i < n; ++i, p += 12) {
    Vector3 v = vertices_[i], nn = hasN ? normals_[i] : Vector3::up();
    Color c = hasC ? colors_[i] : Color::white();
    Vector2 uv = hasUV ? uvs_[i] : Vector2::zero();
    p[0] = v.x; p[1] = v.y; p[2] = v.z;
    p[3] = nn.x; p[4] = nn.y; p[5] = nn.z;
    p[6] = c.r; p[7] = c.g; p[8] = c.b; p[9] = c.a;
    p[10] = uv.x; p[11] = uv.y;
  }
  return packed_;
}

}  // namespace engine
