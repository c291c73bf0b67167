/*
 * Pins the numeric behaviour of the scalar, vector, quaternion and colour helpers with fixed
 * inputs whose results can mostly be worked out by hand. Near compares vectors component by
 * component, and SameRotation builds on it by turning the basis vectors with both quaternions, so
 * rotations are judged by their effect and not by their four numbers. Exact comparison is kept for
 * results that must be one particular value or bit pattern. The tests share no mutable state and
 * may run in any order; table-driven ones check each row in turn, several naming it through
 * SCOPED_TRACE.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

using engine::Color;
using engine::Mathf;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// An absolute tolerance, used for unit vectors and degrees alike. Neighbouring floats near 360 are
// about 3e-5 apart, so for large angles this leaves room for only a few rounding steps.
constexpr float EPS = 1e-4f;

::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps = EPS) {
  // A NaN component makes its comparison false, so a broken result fails here instead of slipping
  // through.
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  // ToString prints two decimals, so two vectors that differ by 0.001 can look identical in this
  // message.
  return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

// Two rotations are the same when they move every basis vector alike (q and -q included).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-3f) {
  for (Vector3 v : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
    auto r = Near(a * v, b * v, eps);
    // Streaming into the failed result keeps it a failure and adds the axis to its text.
    if (!r) return r << " for axis " << v.ToString();
  }
  return ::testing::AssertionSuccess();
}

// ---- Mathf ----

TEST(Mathf, AngleHelpersWrapTheShortWay) {
  struct Case {
    float from, to, delta;
  };
  // Expected deltas lie in (-180, 180]. From 720 to 45 the raw difference is -675, and two full
  // turns bring it to 45. Half a turn is +180 whichever end it starts from, so 0 to -180 also
  // gives 180.
  const Case cases[] = {{0, 90, 90},     {0, 270, -90},   {350, 10, 20},  {10, 350, -20},
                        {-170, 170, -20}, {720, 45, 45},  {0, 180, 180},  {180, 0, 180},
                        {0, -180, 180},  {45, 45, 0},     {-10, 370, 20}, {0, 540, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    // The interpolated angle is not wrapped: halfway from 350 to 10 is expected as 350 + 20 * 0.5
    // = 360, not 0.
    EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, EPS);
    // LerpAngle halfway lands in the middle of the short arc.
    EXPECT_NEAR(Mathf::LerpAngle(c.from, c.to, 0.5f), c.from + c.delta * 0.5f, EPS);
  }
  // MoveTowardsAngle takes the short way and never passes the target.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, EPS);
  EXPECT_NEAR(Mathf::MoveTowardsAngle(10, 350, 5), 5, EPS);
  // The 20 degrees left are less than the step of 50, so the result is the target as it was
  // passed, 10, and not 370, which is the same direction counted on from 350.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10, EPS);
}

TEST(Mathf, ScalarHelpers) {
  EXPECT_FLOAT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::Clamp(-5.0f, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(Mathf::Clamp(7, 0, 3), 3);
  // Lerp limits t to 1 and stops at 4; the unclamped form carries on to 2 + (4 - 2) * 2 = 6.
  EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 2.0f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 2.0f), 6.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  // With equal ends the range is zero, and the answer has to be 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);
  // A descending range works too: (3.5 - 4) / (2 - 4) = 0.25.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
  // Negative input wraps upwards into the range, where std::fmod would keep the sign and give -1.
  EXPECT_NEAR(Mathf::Repeat(-1.0f, 360.0f), 359.0f, EPS);
  EXPECT_NEAR(Mathf::Repeat(725.0f, 360.0f), 5.0f, EPS);
  EXPECT_NEAR(Mathf::Repeat(2.5f, 1.0f), 0.5f, EPS);
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);  // half to even, as the original engine rounds
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(Mathf::RoundToInt(-1.6f), -2);
  // Floor goes towards minus infinity; a plain cast to int would give 0.
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(0.1f), 1);
  // Zero counts as positive, so Sign has no zero result for callers to handle.
  EXPECT_FLOAT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::Sign(-2.0f), -1.0f);
  // 1e-7 is just under the float spacing above 1, so the sum rounds to the very next float and the
  // two values really differ.
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  // A tolerance that only scaled with the operands would shrink to almost nothing here, so
  // closeness to zero needs an absolute floor.
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-8f));
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
  for (float target : {10.0f, -10.0f}) {
    // SmoothDamp reads and updates vel through the reference, so it must persist across the steps
    // of one run and start from zero for the next target.
    float cur = 0, vel = 0;
    float prev = cur;
    // 600 steps of 1/60 s make 10 s, many times the 0.3 s smoothing time, which leaves ample time
    // to settle within 1e-3.
    for (int i = 0; i < 600; ++i) {
      cur = Mathf::SmoothDamp(cur, target, vel, 0.3f, 1.0f / 60.0f);
      // Monotonic approach: never past the target and never backwards.
      if (target > 0) {
        ASSERT_LE(cur, target);
        ASSERT_GE(cur, prev);
      } else {
        ASSERT_GE(cur, target);
        ASSERT_LE(cur, prev);
      }
      prev = cur;
    }
    EXPECT_NEAR(cur, target, 1e-3f);
  }
  // A frame without time (paused game) keeps the value and the velocity finite.
  float vel = 0;
  EXPECT_FLOAT_EQ(Mathf::SmoothDamp(5, 5, vel, 0.3f, 0.0f), 5.0f);
  EXPECT_TRUE(std::isfinite(vel));
  vel = 2;
  // Here the value is away from its target and already moving, so a velocity derived by dividing
  // by the zero time step would show up as infinite or NaN.
  float out = Mathf::SmoothDamp(1, 5, vel, 0.3f, 0.0f);
  EXPECT_FLOAT_EQ(out, 1.0f);
  EXPECT_TRUE(std::isfinite(vel));
}

// ---- Vectors ----

TEST(Vector3Ops, ProjectionsAnglesAndClamps) {
  EXPECT_TRUE(Near(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward()));
  // The axis need not have unit length: the dot product 6 over the squared length 4 gives 1.5, and
  // 1.5 * 2 = 3.
  EXPECT_TRUE(Near(Vector3::Project({3, 4, 0}, {2, 0, 0}), {3, 0, 0}));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up()), {3, 0, 5}));
  // Projecting onto a zero vector yields zero, not the NaN of 0 / 0.
  EXPECT_TRUE(Near(Vector3::Project({3, 4, 0}, Vector3::zero()), Vector3::zero()));
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
  // The length is 5, so each component is scaled by 1/5; the next case, of length 0.5, is within
  // the limit and stays unchanged.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 1), {0.6f, 0.8f, 0}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0.3f, 0.4f, 0}, 1), {0.3f, 0.4f, 0}));
  EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0}));
  EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 4), {1, 0, 0}));
  EXPECT_TRUE(Near(Vector3(0, 0, 0).normalized(), Vector3::zero()));
  EXPECT_TRUE(Near(Vector3(0, 3, 4).normalized(), {0, 0.6f, 0.8f}));
  EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {2, 2, 2}, 3), {2, 2, 2}));
  EXPECT_TRUE(Near(Vector3::Min({1, 5, 3}, {4, 2, 6}), {1, 2, 3}));
  EXPECT_TRUE(Near(Vector3::Max({1, 5, 3}, {4, 2, 6}), {4, 5, 6}));
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90, EPS);
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::back()), 180, EPS);
  // A zero vector has no direction, and the agreed answer is 0 degrees rather than NaN.
  EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::zero()), 0, EPS);
  // Turning from forward to right about up is a positive turn (same sense as Euler y).
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, EPS);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, EPS);
  EXPECT_NEAR(Vector2::Distance({0, 0}, {3, 4}), 5, EPS);
  Vector2 c = Vector2::ClampMagnitude({3, 4}, 2.5f);
  EXPECT_NEAR(c.x, 1.5f, EPS);
  EXPECT_NEAR(c.y, 2.0f, EPS);
  EXPECT_EQ(Vector3(1, 2, 3).ToString(), "(1.00, 2.00, 3.00)");
}

// ---- Quaternions ----

TEST(QuaternionEuler, AppliesZThenXThenY) {
  struct Case {
    Vector3 euler, in, out;
  };
  // In the first order check, x takes forward to down and y then leaves down alone. With y first,
  // forward would become right, which x leaves alone, giving right instead.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      // Order checks: each would give a different answer with another composition.
      {{90, 90, 0}, Vector3::forward(), Vector3::down()},
      {{0, 90, 90}, Vector3::right(), Vector3::up()},
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},
      {{90, 90, 0}, Vector3::up(), Vector3::right()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.euler.ToString() + " * " + c.in.ToString());
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out));
  }
  EXPECT_TRUE(SameRotation(Quaternion::Euler(0, 90, 0), Quaternion::AngleAxis(90, Vector3::up())));
  // The rightmost factor acts on the vector first, so z, then x, then y is written as y * x * z.
  EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 40, 50), Quaternion::Euler(0, 40, 0) * Quaternion::Euler(30, 0, 0) *
                                                              Quaternion::Euler(0, 0, 50)));
}

// Zero angles skip the trigonometry: every bit (signs of zero included) is what sin and cos
// give, alone and inside Euler's product, so a seeded game plays the same.
TEST(QuaternionEuler, ZeroAnglesGiveTheTrigonometricBits) {
  // Comparing bits tells -0.0f from 0.0f, which == treats as equal. Each member is copied on its
  // own, so nothing depends on how the quaternion is laid out.
  auto bits = [](const Quaternion& q) {
    std::array<uint32_t, 4> b{};
    std::memcpy(b.data(), &q.x, 4);
    std::memcpy(b.data() + 1, &q.y, 4);
    std::memcpy(b.data() + 2, &q.z, 4);
    std::memcpy(b.data() + 3, &q.w, 4);
    return b;
  };
  // The reference with no shortcut for zero. The order of the multiplications matters, since
  // regrouping them can change the last bit of the result.
  auto trig = [](float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    float h = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return Quaternion{n.x * s, n.y * s, n.z * s, std::cos(h)};
  };
  const Vector3 axes[] = {Vector3::up(), Vector3::right(), Vector3::forward(), {-1, 0, 0}, {0.3f, -2, 0.5f}};
  // Zero angles still carry signs: the axis (-1, 0, 0) at 0 degrees gives x = -1 * 0 = -0.0f,
  // which a shortcut returning a plain identity would lose.
  for (Vector3 axis : axes)
    for (float d : {0.0f, -0.0f, 35.0f, -120.0f})
      EXPECT_EQ(bits(Quaternion::AngleAxis(d, axis)), bits(trig(d, axis))) << d;
  const Vector3 eulers[] = {{-88, 0, 0}, {40, 0, -60}, {0, 0, 0},          {-0.0f, 0, -0.0f},
                            {0, -30, 0}, {12, 34, 56}, {180, -180, 90}, {1e-20f, 0, 7000}};
  for (Vector3 e : eulers) {
    // All three factors are multiplied even when an angle is zero, because multiplying by an
    // identity can itself alter the sign of a zero.
    Quaternion expected = trig(e.y, Vector3::up()) * trig(e.x, Vector3::right()) * trig(e.z, Vector3::forward());
    EXPECT_EQ(bits(Quaternion::Euler(e)), bits(expected)) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(QuaternionEuler, EulerAnglesRoundTrip) {
  const std::vector<Vector3> cases = {{0, 0, 0},     {30, 45, 60},   {10, 200, 300}, {80, 10, 20},
                                      {-30, -45, 0}, {0, 0, -170},   {45, 359, 1},   {-85, 120, 240},
                                      {89, 30, 0},   {90, 30, 0},    {-90, 0, 45},   {270, 90, 0}};
  for (Vector3 e : cases) {
    SCOPED_TRACE(e.ToString());
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.eulerAngles();
    // The upper bound is strict, and rounding can break it: a tiny negative angle such as -1e-6
    // plus 360 rounds to exactly 360 in float.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Angles are not unique, above all at x = 90 or -90 where y and z turn about the same line, so
    // the rotation is compared rather than the triple.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q));
  }
  // Plain cases come back as the same numbers, wrapped into [0, 360).
  EXPECT_TRUE(Near(Quaternion::Euler(30, 45, 60).eulerAngles(), {30, 45, 60}, 1e-2f));
  EXPECT_TRUE(Near(Quaternion::Euler(-30, -45, 0).eulerAngles(), {330, 315, 0}, 1e-2f));
  EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0).eulerAngles(), {0, 90, 0}, 1e-2f));
}

TEST(QuaternionOps, ProductInverseAndAngle) {
  Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 50, 5);
  Vector3 v{1, 2, 3};
  EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
  EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::identity()));
  EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v));
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-2f);
  // An angle taken as the arccosine of the dot product is touchy here: a dot product 6e-8 below 1
  // already reads as about 0.04 degrees, more than this tolerance allows.
  EXPECT_NEAR(Quaternion::Angle(a, a), 0, 1e-2f);
  // q and -q are the same rotation.
  Quaternion neg{-a.x, -a.y, -a.z, -a.w};
  EXPECT_NEAR(Quaternion::Angle(a, neg), 0, 1e-2f);
  EXPECT_NEAR((a * v).magnitude(), v.magnitude(), EPS);
  // A zero quaternion has no length to divide by; exact equality demands the identity itself.
  Quaternion n = Quaternion(0, 0, 0, 0).normalized();
  EXPECT_EQ(n, Quaternion::identity());
}

TEST(QuaternionOps, LookRotationFacesTheDirectionAndKeepsUp) {
  // Up and down are parallel to the default up vector, so their cross product with it vanishes and
  // the sideways axis must come from elsewhere.
  const std::vector<Vector3> dirs = {Vector3::forward(), Vector3::right(), Vector3::back(), Vector3::left(),
                                     {1, 1, 1},          {-3, 0.5f, 2},    Vector3::up(),   Vector3::down()};
  for (Vector3 d : dirs) {
    SCOPED_TRACE(d.ToString());
    Quaternion q = Quaternion::LookRotation(d);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, EPS);
    EXPECT_TRUE(Near(q * Vector3::forward(), d.normalized()));
    Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::Dot(up, d.normalized()), 0.0f, EPS);
    // Looking straight up or down leaves the up axis horizontal, so these two checks hold only for
    // the other directions.
    if (std::fabs(d.normalized().y) < 0.99f) {
      EXPECT_GT(up.y, 0.0f);
      // The right axis stays level when up is the world's up.
      EXPECT_NEAR((q * Vector3::right()).y, 0.0f, EPS);
    }
  }
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(QuaternionOps, FromToRotationMapsOneDirectionOntoTheOther) {
  // Opposite pairs have a zero cross product and need some perpendicular axis. Any one will do, as
  // only the mapped direction is checked, not the roll about it.
  const std::vector<std::pair<Vector3, Vector3>> cases = {
      {Vector3::forward(), Vector3::right()}, {Vector3::up(), {1, 1, 0}},          {{1, 2, 3}, {-2, 0.5f, 1}},
      {Vector3::forward(), Vector3::back()},  {Vector3::right(), Vector3::left()}, {Vector3::up(), Vector3::down()},
      {Vector3::up(), Vector3::up()}};
  for (auto [from, to] : cases) {
    SCOPED_TRACE(from.ToString() + " -> " + to.ToString());
    EXPECT_TRUE(Near(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized()));
  }
}

TEST(QuaternionOps, SlerpLerpAndRotateTowards) {
  Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));  // clamped
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
  // Lerp and Slerp agree at the midpoint by symmetry; at other fractions between the ends they
  // would differ slightly.
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
  // The short way round, even when the target is written as its negation.
  Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  // The dot product of a and negB is about -0.71. Without flipping one sign the path would take
  // the long arc and be at -135 degrees halfway.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
  Quaternion step = Quaternion::RotateTowards(a, b, 30);
  EXPECT_NEAR(Quaternion::Angle(a, step), 30, 0.05f);
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 500), b));
}

// ---- Colour ----

TEST(ColorOps, HsvRoundTripAndLerp) {
  struct Case {
    Color rgb;
    float h, s, v;
  };
  // Hue is a fraction of a full turn, so green is 1/3. For (0.5, 0.25, 0.25) the value is the
  // maximum, 0.5, and the saturation is (0.5 - 0.25) / 0.5 = 0.5. Greys have no hue and report 0.
  const Case cases[] = {{Color::red(), 0, 1, 1},
                        {Color::green(), 1.0f / 3, 1, 1},
                        {Color::blue(), 2.0f / 3, 1, 1},
                        {{1, 1, 0}, 1.0f / 6, 1, 1},
                        {{0.5f, 0.25f, 0.25f}, 0, 0.5f, 0.5f},
                        {Color::white(), 0, 0, 1},
                        {Color::black(), 0, 0, 0}};
  for (const auto& c : cases) {
    // Left uninitialised on purpose of output: RGBToHSV has to write all three, for black and
    // white as well.
    float h, s, v;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, EPS);
    EXPECT_NEAR(s, c.s, EPS);
    EXPECT_NEAR(v, c.v, EPS);
    Color back = Color::HSVToRGB(h, s, v);
    EXPECT_NEAR(back.r, c.rgb.r, EPS);
    EXPECT_NEAR(back.g, c.rgb.g, EPS);
    EXPECT_NEAR(back.b, c.rgb.b, EPS);
  }
  Color wrap = Color::HSVToRGB(1.0f, 1, 1);  // hue 1 is red again
  EXPECT_NEAR(wrap.r, 1, EPS);
  EXPECT_NEAR(wrap.g, 0, EPS);
  Color mid = Color::Lerp(Color::black(), Color::white(), 0.5f);
  EXPECT_NEAR(mid.r, 0.5f, EPS);
  // Black and white are both opaque, so blending them must not lower alpha.
  EXPECT_NEAR(mid.a, 1.0f, EPS);
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 5), Color::white());
}

}  // namespace
