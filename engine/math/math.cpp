/*
 * Implements the longer operations of the maths types: smoothing and angle helpers, vector
 * projection, quaternion building and blending, and colour conversion. Everything works on values
 * and keeps no state; SmoothDamp's velocity belongs to its caller. Degenerate input such as a zero
 * vector or parallel directions is caught before a division and gets a defined result. Quaternion
 * builders and blends finish with unit length, provided their inputs are unit too.
 */
#include "engine/math/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

float Mathf::MoveTowards(float cur, float target, float maxDelta) {
  // Returns target itself when within reach, so repeated calls arrive exactly: 9 towards 10 by 3
  // gives 10, while 0 towards 10 by 3 gives 3.
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + Sign(target - cur) * maxDelta;
}

// The shortest signed turn, in (-180, 180]. From 350 to 10, Repeat turns -340 into 20; from 10 to
// 350 it gives 340, which becomes -20.
float Mathf::DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::MoveTowardsAngle(float cur, float target, float maxDelta) {
  float d = DeltaAngle(cur, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // Steps along the shortest turn without wrapping: from 350 towards 10 by 15 gives 365.
  return MoveTowards(cur, cur + d, maxDelta);
}

// A critically damped spring advanced by one step. The caller must keep velocity between calls and
// pass it back unchanged, since it carries the motion over from frame to frame.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // Both sides agree once the target is passed. Going from 0 to 10, an out of 10.2 makes both
  // true; coming from above, both are false.
  if ((target - current > 0.0f) == (out > target)) {
    // Landed on the target: stop (dividing the zero offset by a zero frame time gave NaN).
    out = target;
    velocity = 0.0f;
  }
  return out;
}

bool Mathf::Approximately(float a, float b) {
  // The tolerance is relative for values above 1 and a fixed 1e-6 below that, where a relative one
  // would shrink to nothing near zero.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

Vector2 Vector2::normalized() const {
  float m = magnitude();
  // Too short to have a reliable direction, so the result is the zero vector; callers can test for
  // that.
  return m > 1e-5f ? *this / m : Vector2{};
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float m = v.magnitude();
  // The m > 0 test matters only for a negative maxLength, where a zero vector would otherwise
  // divide by zero.
  return m > maxLength && m > 0 ? v * (maxLength / m) : v;
}

Vector3 Vector3::normalized() const {
  float m = magnitude();
  return m > 1e-5f ? *this / m : Vector3{};
}

Vector3 Vector3::MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
  Vector3 d = target - cur;
  float m = d.magnitude();
  // The zero test keeps a negative maxDelta, which moves away from the target, from dividing by a
  // zero distance.
  if (m <= maxDelta || m == 0.0f) return target;
  return cur + d / m * maxDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float m = v.magnitude();
  return m > maxLength && m > 0 ? v * (maxLength / m) : v;
}

Vector3 Vector3::Project(Vector3 v, Vector3 n) {
  // Dividing by the squared length means n need not be unit. A zero n projects to zero, so
  // ProjectOnPlane then returns v unchanged.
  float sq = Dot(n, n);
  if (sq < Mathf::Epsilon) return {};
  return n * (Dot(v, n) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) { return v - Project(v, n); }

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1, where acos would give NaN.
  float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(d) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float a = Angle(from, to);
  // The cross product points along axis for a positive turn: forward to right about up gives +90,
  // and the reverse gives -90.
  float s = Dot(axis, Cross(from, to));
  return s < 0 ? -a : a;
}

std::string Vector3::ToString() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", x, y, z);
  return buf;
}

// The right-hand operand turns first: (a * b) * v equals a * (b * v).
Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Holds for unit quaternions only; the length is not checked here.
Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  Vector3 q{x, y, z};
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

namespace {
// A turn about an axis already of unit length: Euler's three turns come straight here, since
// normalizing such an axis divides each component by exactly 1 and changes no bit.
Quaternion UnitAxisTurn(float degrees, Vector3 n) {
  // A quaternion stores half the angle: 90 degrees gives a sine and cosine of 45.
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  // No angle is the common case (Euler with one or two axes unused): sin(±0) is ±0 and cos(±0)
  // is 1 exactly, so the trigonometry is skipped without changing a bit.
  if (h == 0.0f) return {n.x * h, n.y * h, n.z * h, 1.0f};
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) { return UnitAxisTurn(degrees, axis.normalized()); }

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Applied z first, then x, then y: q = qy * qx * qz.
  return UnitAxisTurn(ey, Vector3::up()) * UnitAxisTurn(ex, Vector3::right()) * UnitAxisTurn(ez, Vector3::forward());
}

static float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // Without this, a tiny negative angle left by rounding would read as nearly 360 instead of 0.
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler() for the y-x-z composition.
  Quaternion q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // With x at about ±90, the y and z turns share one axis and cannot be told apart. The whole turn
  // goes to y and z is set to 0; this also keeps asin inside its domain.
  if (std::fabs(sinX) >= 0.99999f) {
    ex = std::copysign(Mathf::PI / 2.0f, sinX);
    ey = 2.0f * std::atan2(q.y, q.w);
    ez = 0.0f;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() < 1e-10f) return identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-10f) {
    // forward is parallel to up: pick any perpendicular right axis.
    r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
    r = Vector3::Cross(f, r);
  }
  r = r.normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves first for a quaternion component that is well away from zero, with s being
  // four times it, because the others are divided by s.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d > 0.999999f) return identity();
  // Opposite vectors have no unique axis, so any perpendicular will do; up steps in when a lies
  // along right.
  if (d < -0.999999f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // Normalizing this gives half the angle without trigonometry: at 90 degrees c has length 1 and w
  // is 1, so w becomes 0.707, the cosine of 45. A zero input vector gives no turn.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = bIn;
  float cosom = Dot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0, s1;
  // For nearly equal rotations sinom approaches 0, so plain linear weights replace the division.
  if (1.0f - cosom > 1e-6f) {
    float omega = std::acos(std::min(cosom, 1.0f));
    float sinom = std::sin(omega);
    s0 = std::sin((1.0f - t) * omega) / sinom;
    s1 = std::sin(t * omega) / sinom;
  } else {
    s0 = 1.0f - t;
    s1 = t;
  }
  return Quaternion{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w}.normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& bIn, float t) {
  t = Mathf::Clamp01(t);
  Quaternion b = bIn;
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  // Angles under about 0.16 degrees read as 0, which makes RotateTowards finish on its target.
  return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees left and a limit of 30, t is 1/3; the min prevents overshoot.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Color Color::Lerp(Color a, Color b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Color::HSVToRGB(float h, float s, float v) {
  h = h - std::floor(h);
  float hf = h * 6.0f;
  // A tiny negative hue can round to exactly 1 after wrapping, giving sector 6; the remainder
  // brings it back to 0, red.
  int i = static_cast<int>(std::floor(hf)) % 6;
  float f = hf - std::floor(hf);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  v = mx;
  float d = mx - mn;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue, so 0 is reported and the divisions by d are avoided.
  if (d <= 0) { h = 0; return; }
  // The added 6 keeps hues between magenta and red from going negative. Pure blue takes the last
  // branch: 4 / 6, about 0.67.
  if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
  else h = (c.r - c.g) / d + 4.0f;
  h /= 6.0f;
}

}  // namespace engine
