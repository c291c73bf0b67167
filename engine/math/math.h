/*
 * Defines plain value types whose short operations are inline, while the longer ones live in the
 * source file. The vector and colour blends clamp through Mathf, and quaternions take and return
 * Vector3 for axes, directions and Euler angles. Nothing here allocates except ToString, and
 * nothing holds shared state, so values can be copied and passed freely.
 */
#pragma once
// Small value types for the game's 3D maths. y is up, +z is forward, angles in the API are
// degrees. Rotations compose like the engine the game was designed against: Euler(x, y, z)
// applies z, then x, then y.
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

// Used as a namespace for scalar helpers; it has no data members of its own.
struct Mathf {
  static constexpr float PI = 3.14159265358979323846f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  // The smallest normal float. It guards divisions against zero but is far too small as a
  // tolerance for ordinary values; Approximately serves that.
  static constexpr float Epsilon = 1.17549435e-38f;
  static constexpr float Infinity = INFINITY;

  // Expects lo <= hi. NaN fails both comparisons and comes back unchanged.
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  // Clamping t means no overshoot: Lerp(10, 20, 1.5) is 20, where LerpUnclamped gives 25.
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Inverse of Lerp: 15 between 10 and 20 gives 0.5, and the range may also run downwards. Equal
  // ends give 0 instead of a division by zero.
  static float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
  static float MoveTowards(float cur, float target, float maxDelta);
  // Floor rather than truncation makes negatives wrap upwards: Repeat(-30, 360) is 330. length
  // must be positive. The clamp absorbs rounding, so the result can be exactly length for a tiny
  // negative t.
  static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
  static float DeltaAngle(float current, float target);
  static float LerpAngle(float a, float b, float t);
  static float MoveTowardsAngle(float cur, float target, float maxDelta);
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
  static bool Approximately(float a, float b);
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // Here and in the two below, the value must fit an int.
  static int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
  // Rounds towards minus infinity, so -1.5 gives -2 where a bare cast would give -1.
  static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
  static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
  // Zero counts as positive, so the result is never 0.
  static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
};

// Starts at (0, 0). Input uses it for pixel positions and for stick values alike.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // The divisor is not checked: zero gives infinities or NaN. Use normalized() where the length
  // may be zero.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Exact comparison without tolerance. Input relies on this to tell a resting touch from one that
  // moved slightly.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Saves the square root when only comparing; compare it with the squared limit.
  float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const;
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
};
// Lets the scalar stand on the left, as in 2 * v.
inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

// Serves as point, direction, axis and Euler angles alike; only the method called decides how it
// is read, and none of them checks for unit length.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  // Any index other than 0 or 1 selects z, so a wrong index is not reported.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const;
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Perpendicular to both inputs, and zero when they are parallel. Order sets the sign: Cross(up,
  // forward) is right, and swapping them gives left.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Multiplies component by component; for a single number use Dot.
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  // t outside [0, 1] extends the line beyond its ends.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // normal must be unit length. With up as the normal, (1, -1, 0) has a dot of -1 and becomes (1,
  // 1, 0).
  static Vector3 Reflect(Vector3 dir, Vector3 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }
  /// Unsigned angle between two vectors, degrees [0, 180].
  static float Angle(Vector3 from, Vector3 to);
  /// Signed angle from `from` to `to` around `axis`, degrees (-180, 180].
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  // Works per component, so the result may be neither input: (1, 5, 0) and (2, 3, 0) give (1, 3,
  // 0). A NaN component yields to the other operand's number.
  static Vector3 Min(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
  std::string ToString() const;
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation, with no turn as the default. The methods assume unit length, and long chains of
// products drift from it through rounding, so call normalized() now and then.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Compares components, so q and -q differ here although they turn a vector the same way; use
  // Angle to compare rotations.
  constexpr bool operator==(const Quaternion&) const = default;

  Quaternion operator*(const Quaternion& o) const;
  Vector3 operator*(Vector3 v) const;
  Quaternion normalized() const;
  /// Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const;

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Only the conjugate, which equals the inverse for unit quaternions alone.
  static Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
  // For unit inputs this is the cosine of half the angle between them. A negative value means one
  // should be negated before blending, as Slerp and Lerp do.
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// Angle between two rotations, degrees.
  static float Angle(const Quaternion& a, const Quaternion& b);
};

// Opaque black by default. Components are not clamped, so values outside [0, 1] are kept.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  // Transparent black: a blend from here to an opaque colour passes through darker shades as well
  // as fading in.
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  constexpr bool operator==(const Color&) const = default;
  static Color Lerp(Color a, Color b, float t);
  /// Hue, saturation and value all in [0, 1].
  static Color HSVToRGB(float h, float s, float v);
  // Results come back through the references, and alpha is dropped; HSVToRGB gives 1 for it.
  static void RGBToHSV(Color c, float& h, float& s, float& v);
};

}  // namespace engine
