/*
 * Checks the angle, component and plane helpers of VectorUlti. Angles are in degrees on the XZ
 * plane, counted from +X towards +Z, and the table runs each pair in both directions. The rest
 * covers the edges of the range, optional components and the mapping between a 2D pair and the X
 * and Z of a 3D vector.
 */
#include "game/foundation/vector_ulti.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using engine::Vector2;
using engine::Vector3;

struct AngleCase {
  float angle;
  Vector3 dir;
};

class VectorUltiAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(VectorUltiAngles, AngleAndVectorMatchBothWays) {
  const AngleCase c = GetParam();
  const Vector3 v = VectorUlti::GetVectorFromAngle(c.angle);
  // Sine and cosine of angles such as 90 miss zero by a rounding error, so x and z get a
  // tolerance, while y must be exactly 0.
  EXPECT_NEAR(v.x, c.dir.x, 1e-6f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_NEAR(v.z, c.dir.z, 1e-6f);
  EXPECT_NEAR(VectorUlti::GetAngleFromVector(c.dir), c.angle, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorUltiAngles,
                         ::testing::Values(AngleCase{0, {1, 0, 0}}, AngleCase{90, {0, 0, 1}},
                                           AngleCase{180, {-1, 0, 0}}, AngleCase{270, {0, 0, -1}},
                                           AngleCase{45, {0.70710678f, 0, 0.70710678f}},
                                           AngleCase{315, {0.70710678f, 0, -0.70710678f}}));

TEST(VectorUlti, AngleFromVectorIgnoresLengthAndStaysBelow360) {
  EXPECT_NEAR(VectorUlti::GetAngleFromVector({0, 0, -7}), 270.0f, 1e-4f);
  EXPECT_NEAR(VectorUlti::GetAngleFromVector({3, 0, 3}), 45.0f, 1e-4f);
  const float almostFull = VectorUlti::GetAngleFromVector({1, 0, -1e-7f});
  EXPECT_GE(almostFull, 0.0f);
  // The raw angle is about -0.000006 degrees. Adding 360 in float rounds to exactly 360, so a
  // plain wrap would leave the range.
  EXPECT_LT(almostFull, 360.0f);
  EXPECT_EQ(VectorUlti::GetAngleFromVector({0, 0, 0}), 0.0f);
  for (float a = 0; a < 360; a += 7.5f)
    EXPECT_NEAR(VectorUlti::GetAngleFromVector(VectorUlti::GetVectorFromAngle(a)), a, 1e-3f) << a;
}

TEST(VectorUlti, SetReplacesOnlyTheGivenComponents) {
  const Vector3 v{1, 2, 3};
  EXPECT_EQ(VectorUlti::Set(v), v);
  // std::nullopt keeps a component: here x and z stay 1 and 3, and only y becomes 9.
  EXPECT_EQ(VectorUlti::Set(v, std::nullopt, 9.0f), (Vector3{1, 9, 3}));
  EXPECT_EQ(VectorUlti::Set(v, 7.0f, std::nullopt, 8.0f), (Vector3{7, 2, 8}));
  EXPECT_EQ(VectorUlti::Set(Vector2{1, 2}, std::nullopt, 5.0f), (Vector2{1, 5}));
  EXPECT_EQ(VectorUlti::Set(Vector2{1, 2}, 4.0f), (Vector2{4, 2}));
}

TEST(VectorUlti, PlaneConversionsAndMove) {
  EXPECT_EQ(VectorUlti::ToVectorXZ(Vector3{1, 2, 3}), (Vector2{1, 3}));
  EXPECT_EQ(VectorUlti::ToVectorXZ(Vector2{4, 5}), (Vector3{4, 0, 5}));
  EXPECT_EQ(VectorUlti::Move({1, 2, 3}, {-1, 1, 0.5f}), (Vector3{0, 3, 3.5f}));
}

}  // namespace
}  // namespace game
