/*
 * Tests the built-in primitive meshes and meshes filled at run time. One parameterised test holds
 * every listed primitive to its counts, bounds and outward winding. The others build a mesh by
 * hand, setting vertices before triangles because indices are checked against the vertex count,
 * then recalculate normals and bounds and read the packed buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/counting_new.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

using namespace engine;

namespace {

struct PrimitiveCase {
  const char* name;
  int vertices, triangles;
  Vector3 min, max;
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, CountsBoundsAndOutwardFaces) {
  const auto& c = GetParam();
  auto m = Mesh::Primitive(c.name);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount(), c.vertices);
  EXPECT_EQ(m->triangleCount(), c.triangles);
  Vector3 mn = m->bounds.min(), mx = m->bounds.max();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mn[i], c.min[i], 1e-4f) << c.name << " axis " << i;
    EXPECT_NEAR(mx[i], c.max[i], 1e-4f) << c.name << " axis " << i;
  }
  ASSERT_EQ(m->normals().size(), m->vertices().size());
  // Every triangle's winding normal (cross of its edges) agrees with the stored normals, so
  // back-face culling keeps the outside. Degenerate triangles (pole caps) are skipped.
  const auto& v = m->vertices();
  const auto& n = m->normals();
  const auto& t = m->triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    Vector3 face = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    // The cross product is twice the triangle's area. A collapsed triangle gives zero, and its dot
    // product would fail the strict check below although it cannot be seen.
    if (face.sqrMagnitude() < 1e-10f) continue;
    // The sum is not normalised because just the sign of the dot product matters.
    Vector3 avg = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
    ASSERT_GT(Vector3::Dot(face, avg), 0) << c.name << " triangle " << i / 3 << " faces inwards";
  }
  EXPECT_EQ(Mesh::Primitive(c.name).get(), m.get()) << "primitives are shared";
  if (m->lowDetail) {  // the coarse twin stands in for the same shape
    // For the 273-vertex sphere the limit is 182, so its twin may have at most 181.
    EXPECT_LT(m->lowDetail->vertexCount(), m->vertexCount() * 2 / 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->lowDetail->bounds.max()[i], c.max[i], 1e-4f);
  }
}

// Counts follow from the grids. A sphere of 12 rings by 20 segments needs 13 * 21 vertices, as the
// seam column is stored twice, and two triangles per cell, including collapsed ones at the poles.
// A cube keeps 4 vertices for each of 6 faces so that edges stay hard. The plane's 10 by 10 cells
// give 11 * 11 = 121 vertices and 200 triangles.
INSTANTIATE_TEST_SUITE_P(
    All, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"Cube", 24, 12, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{"Sphere", 13 * 21, 12 * 20 * 2, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{"Capsule", 14 * 21, 13 * 20 * 2, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      PrimitiveCase{"Cylinder", 2 * 25 + 2 * 26, 48 + 2 * 24, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      PrimitiveCase{"Cone", 50 + 26, 24 + 24, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{"Plane", 121, 200, {-5, 0, -5}, {5, 0, 5}},
                      PrimitiveCase{"Quad", 4, 2, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, UnknownPrimitiveIsAnError) {
  LogCapture log;
  EXPECT_EQ(Mesh::Primitive("Teapot"), nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "Mesh: unknown primitive \"Teapot\" (expected Cube, Box, Sphere, Capsule, Cylinder, Cone, Plane or Quad)"));
}

TEST(MeshTest, RunTimeMeshNormalsBoundsAndBadTriangles) {
  Mesh m("tri");
  std::vector<Vector3> v = {{0, 0, 0}, {0, 0, 2}, {3, 0, 0}};
  m.SetVertices(v);
  std::vector<int> t = {0, 1, 2};
  m.SetTriangles(t);
  // The edges from vertex 0 are (0, 0, 2) and (3, 0, 0); their cross product is (0, 6, 0), which
  // normalises to straight up.
  m.RecalculateNormals();
  m.RecalculateBounds();
  for (auto& n : m.normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);  // clockwise seen from above faces up
  EXPECT_EQ(m.bounds.center, Vector3(1.5f, 0, 1));
  // Extents are half the size: 3 by 2 units gives 1.5 and 1.
  EXPECT_EQ(m.bounds.extents, Vector3(1.5f, 0, 1));

  LogCapture log;
  // Index 5 is past the last of the three vertices.
  std::vector<int> bad = {0, 1, 5};
  m.SetTriangles(bad);
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
  EXPECT_EQ(m.triangleCount(), 1) << "a rejected index list leaves the old triangles";
  std::vector<int> notThree = {0, 1};
  m.SetTriangles(notThree);
  // The log keeps counting, so 2 means one new error for a list that is not a multiple of three.
  EXPECT_EQ(log.Count(LogSeverity::Error), 2);

  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  EXPECT_EQ(m.triangleCount(), 0);
  EXPECT_EQ(m.bounds.extents, Vector3::zero());
}

TEST(MeshTest, PackedVerticesFillMissingStreamsWithDefaults) {
  Mesh m;
  std::vector<Vector3> v = {{1, 2, 3}, {4, 5, 6}};
  m.SetVertices(v);
  std::vector<Color> c = {Color::red()};  // wrong length: ignored, white is used
  m.SetColors(c);
  const auto& p = m.PackedVertices();
  // Each vertex packs 12 floats, so two take 24 and p[12] is the second vertex's x.
  ASSERT_EQ(p.size(), 24u);
  EXPECT_EQ(p[12], 4);
  EXPECT_EQ(p[4], 1) << "default normal is up";
  EXPECT_EQ(p[6], 1);
  // Red also starts with 1, so it is this second colour component, 0 in red, that proves white was
  // used.
  EXPECT_EQ(p[7], 1) << "colour stream of the wrong length reads white";
}

TEST(MeshTest, UpdatingWithSameOrFewerVerticesDoesNotAllocate) {
  Mesh m("ribbon");
  const int N = 400;
  std::vector<Vector3> v(N);
  std::vector<Vector2> uv(N);
  std::vector<Color> col(N, Color::white());
  std::vector<int> tri;
  for (int i = 0; i + 2 < N; ++i) tri.insert(tri.end(), {i, i + 1, i + 2});
  auto fill = [&](float phase, int count) {
    for (int i = 0; i < count; ++i) {
      v[i] = {i * 0.1f, std::sin(i * 0.2f + phase), (i & 1) * 0.5f};
      uv[i] = {i / float(N), float(i & 1)};
    }
  };
  fill(0, N);
  m.SetVertices(v);
  m.SetUVs(uv);
  m.SetColors(col);
  m.SetTriangles(tri);
  m.RecalculateNormals();
  m.RecalculateBounds();
  m.PackedVertices();  // warm every buffer at full size

  std::span<const Vector3> fewer(v.data(), N / 2);
  // The first 198 triangles of the strip reach index 199 at most, so they stay valid with 200
  // vertices.
  std::span<const int> fewerTri(tri.data(), (N / 2 - 2) * 3);
  test_support::AllocScope count;
  for (int frame = 0; frame < 30; ++frame) {
    fill(frame * 0.1f, N);
    // Alternating 400 and 200 vertices shows that shrinking keeps the capacity that the next full
    // frame needs.
    bool small = frame % 2 == 1;
    m.SetVertices(small ? fewer : std::span<const Vector3>(v));
    m.SetUVs(std::span<const Vector2>(uv.data(), small ? N / 2 : N));
    m.SetColors(std::span<const Color>(col.data(), small ? N / 2 : N));
    // This must follow SetVertices: when growing back to 400 vertices, indices up to 399 would be
    // rejected against the old 200.
    m.SetTriangles(small ? fewerTri : std::span<const int>(tri));
    m.RecalculateNormals();
    m.RecalculateBounds();
    m.PackedVertices();
  }
  EXPECT_EQ(count.count(), 0) << "a warmed run-time mesh reuses its buffers";
}

}  // namespace
