// Reading start values and writing interpolated values, per kind of tween.
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_system.h"

namespace engine::detail {
namespace {

constexpr float PI = 3.14159265358979323846f;

// a → b at u, plus `offset` whole changes (incremental loops); exactly b at the end.
float Mix(float a, float b, float u, float offset) {
  // In floats a + (b - a) can miss b by a rounding step, so the end is returned directly.
  // Otherwise offset adds whole changes: from 0 to 10 with u = 0.5 and offset = 2 gives 25.
  if (u == 1.0f && offset == 0.0f) return b;
  return a + (b - a) * (u + offset);
}
Vector3 Mix(Vector3 a, Vector3 b, float u, float offset) {
  return {Mix(a.x, b.x, u, offset), Mix(a.y, b.y, u, offset), Mix(a.z, b.z, u, offset)};
}
Color Mix(Color a, Color b, float u, float offset) {
  return {Mix(a.r, b.r, u, offset), Mix(a.g, b.g, u, offset), Mix(a.b, b.b, u, offset), Mix(a.a, b.a, u, offset)};
}

// Decaying swing for punches: 0 at both ends, first swing towards the punch.
float PunchWave(float t, int vibrato, float elasticity) {
  // ApplyValue tests for this exact 0 to write the untouched start value.
  if (t <= 0.0f || t >= 1.0f) return 0.0f;
  // vibrato counts half swings. With vibrato 4 and elasticity 0.5, t = 0.125 gives 0.875 and t =
  // 0.375 gives -0.5 * 0.625 = -0.3125, so elasticity scales only the swings away from the punch.
  float s = std::sin(PI * static_cast<float>(vibrato) * t);
  if (s < 0.0f) s *= elasticity;
  return s * (1.0f - t);
}

// The curve runs from p1 at t = 0 to p2 at t = 1. p0 and p3 are not reached but set the direction
// at the two ends.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

// Needs seg + 1 to be a valid point.
Vector3 PathPointAt(const TweenCore& c, size_t seg, float t) {
  const auto& p = c.pathPoints;
  if (c.pathType == PathType::Linear) return Vector3::LerpUnclamped(p[seg], p[seg + 1], t);
  const size_t last = p.size() - 1;
  // A closed path repeats its start as the last point, so neighbours wrap past that copy. For
  // points S, A, B, S the first segment takes B as p0 and the last takes A as p3. An open path
  // doubles its end point instead.
  const Vector3 p0 = seg > 0 ? p[seg - 1] : (c.pathClosed && last > 1 ? p[last - 1] : p[seg]);
  const Vector3 p3 = seg + 2 <= last ? p[seg + 2] : (c.pathClosed && last > 1 ? p[1] : p[seg + 1]);
  return CatmullRom(p0, p[seg], p[seg + 1], p3, t);
}

// Leaves pathLengths with one running total per point: a straight path through 0, 3 and 7 gives 0,
// 3, 7. Relative waypoints are all offsets from the start, not from the point before.
void BuildPath(TweenCore& c, Vector3 start) {
  c.pathPoints.clear();
  c.pathPoints.push_back(start);
  for (Vector3 w : c.waypoints) c.pathPoints.push_back(c.relative ? start + w : w);
  if (c.pathClosed) c.pathPoints.push_back(start);
  c.pathLengths.clear();
  c.pathLengths.push_back(0.0f);
  float total = 0.0f;
  for (size_t i = 0; i + 1 < c.pathPoints.size(); ++i) {
    // Curved segments are measured along a few chords.
    float len = 0.0f;
    const int steps = c.pathType == PathType::Linear ? 1 : 8;
    Vector3 prev = c.pathPoints[i];
    for (int k = 1; k <= steps; ++k) {
      Vector3 q = PathPointAt(c, i, static_cast<float>(k) / steps);
      len += Vector3::Distance(prev, q);
      prev = q;
    }
    total += len;
    c.pathLengths.push_back(total);
  }
}

// Finds the segment by distance travelled, so uneven waypoint spacing does not change the speed.
// BuildPath must have run, as an empty point list has no last point to return.
Vector3 PathPosition(const TweenCore& c, float u) {
  const auto& L = c.pathLengths;
  if (c.pathPoints.size() < 2 || L.back() <= 0.0f) return c.pathPoints.back();
  if (u >= 1.0f) return c.pathPoints.back();
  // With lengths 0, 3, 7 and u = 0.5, d is 3.5. That falls in the second segment at (3.5 - 3) / 4
  // = 0.125.
  const float d = std::fmax(0.0f, u) * L.back();
  size_t seg = 0;
  while (seg + 2 < L.size() && L[seg + 1] < d) ++seg;
  const float segLen = L[seg + 1] - L[seg];
  // Two equal waypoints make a segment of no length, which counts as finished instead of dividing
  // by zero.
  const float t = segLen > 0.0f ? (d - L[seg]) / segLen : 1.0f;
  return PathPointAt(c, seg, t);
}

// In speed mode the duration field holds units per second until this call: a distance of 10 at 5
// becomes 2 seconds. A speed of zero or less gives a duration of 0.
float SetDuration(TweenCore& c, float distance) {
  if (c.speedBased) c.duration = c.duration > 0.0f ? distance / c.duration : 0.0f;
  return c.duration;
}

// Transform tweens need their target alive; other kinds have none.
bool ResolveTransform(TweenCore& c, Transform*& tr) {
  // The range test relies on the transform kinds standing together in TweenKind. One placed
  // outside it would leave tr null for the code that uses it.
  if (c.kind < TweenKind::Position || c.kind > TweenKind::LocalPath) return true;
  tr = c.transform.Get();
  return tr != nullptr;
}

}  // namespace

// Reads where the tween starts, turns a relative end into an absolute one, then settles the
// duration, in that order because the distance needs both ends. False means the target transform
// is gone and nothing was changed. The numeric kinds overwrite their end value while relative
// stays set, so a second call would add the start again.
bool CaptureStart(TweenCore& c) {
  Transform* tr = nullptr;
  if (!ResolveTransform(c, tr)) return false;
  switch (c.kind) {
    case TweenKind::Callback:
    case TweenKind::Sequence:
      break;
    case TweenKind::Float:
    case TweenKind::Int:
      // A preset start replaces the getter's value. Without either, the start is 0.
      if (!c.hasPresetStart) c.vStart.x = c.kind == TweenKind::Float ? (c.getFloat ? c.getFloat() : 0.0f)
                                                                       : static_cast<float>(c.getInt ? c.getInt() : 0);
      if (c.relative) c.vEnd.x += c.vStart.x;
      SetDuration(c, std::fabs(c.vEnd.x - c.vStart.x));
      break;
    case TweenKind::Vector2:
    case TweenKind::Vector3: {
      if (c.kind == TweenKind::Vector2) {
        Vector2 v = c.getVector2 ? c.getVector2() : Vector2{};
        // Two-part values share the three-part fields, with z at 0.
        c.vStart = {v.x, v.y, 0.0f};
      } else {
        c.vStart = c.getVector3 ? c.getVector3() : Vector3{};
      }
      if (c.relative) c.vEnd += c.vStart;
      SetDuration(c, (c.vEnd - c.vStart).magnitude());
      break;
    }
    case TweenKind::Color: {
      c.cStart = c.getColor ? c.getColor() : Color{};
      if (c.relative) c.cEnd = {c.cStart.r + c.cEnd.r, c.cStart.g + c.cEnd.g, c.cStart.b + c.cEnd.b, c.cStart.a + c.cEnd.a};
      const float dr = c.cEnd.r - c.cStart.r, dg = c.cEnd.g - c.cStart.g, db = c.cEnd.b - c.cStart.b,
                  da = c.cEnd.a - c.cStart.a;
      // Alpha counts towards the distance like the other channels, so a pure fade also has a
      // length for speed mode.
      SetDuration(c, std::sqrt(dr * dr + dg * dg + db * db + da * da));
      break;
    }
    case TweenKind::Position:
    case TweenKind::LocalPosition:
    case TweenKind::Jump:
    case TweenKind::Scale: {
      c.vStart = c.kind == TweenKind::LocalPosition ? tr->localPosition()
                 : c.kind == TweenKind::Scale       ? tr->localScale()
                                                    : tr->position();
      // The other two parts of the end are copied from the start so that they add no distance.
      // From (1, 2, 3) with axis 1 and a given 5, the end is (1, 5, 3), or (1, 7, 3) when
      // relative.
      if (c.axis >= 0) {
        const float given = c.vEnd[c.axis];
        c.vEnd = c.vStart;
        c.vEnd[c.axis] = c.relative ? c.vStart[c.axis] + given : given;
      } else if (c.relative) {
        c.vEnd += c.vStart;
      }
      SetDuration(c, (c.vEnd - c.vStart).magnitude());
      break;
    }
    case TweenKind::Rotation:
    case TweenKind::LocalRotation: {
      c.qStart = c.kind == TweenKind::Rotation ? tr->rotation() : tr->localRotation();
      const Vector3 given = c.vEnd;
      c.vStart = c.qStart.eulerAngles();
      switch (c.rotateMode) {
        case RotateMode::Fast:
          // Compares orientations, so whole turns vanish: a given 360 on one axis ends where 0
          // would.
          c.qEnd = Quaternion::Euler(c.relative ? c.vStart + given : given);
          SetDuration(c, Quaternion::Angle(c.qStart, c.qEnd));
          break;
        case RotateMode::FastBeyond360:
          // Keeps the angles as numbers, so going from 0 to 720 really turns twice and its
          // speed-based length is 720.
          c.vEnd = c.relative ? c.vStart + given : given;
          SetDuration(c, (c.vEnd - c.vStart).magnitude());
          break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
          // The given angles are the amount to turn, so their size is the distance and vEnd stays
          // as it was.
          SetDuration(c, given.magnitude());
          break;
      }
      break;
    }
    case TweenKind::LookAt: {
      c.qStart = tr->rotation();
      const Vector3 dir = c.vEnd - tr->position();
      // A target at the object's own position gives no direction to face, so the rotation stays as
      // it is.
      c.qEnd = dir.sqrMagnitude() > 1e-12f ? Quaternion::LookRotation(dir, c.vParam) : c.qStart;
      SetDuration(c, Quaternion::Angle(c.qStart, c.qEnd));
      break;
    }
    // Punches return to their start and skip SetDuration, so their duration is kept as given.
    case TweenKind::PunchPosition: c.vStart = tr->localPosition(); break;
    case TweenKind::PunchScale: c.vStart = tr->localScale(); break;
    case TweenKind::PunchRotation:
      c.qStart = tr->localRotation();
      c.vStart = c.qStart.eulerAngles();
      break;
    case TweenKind::Path:
    case TweenKind::LocalPath: {
      const Vector3 start = c.kind == TweenKind::Path ? tr->position() : tr->localPosition();
      BuildPath(c, start);
      c.vParam = start;  // last written point, for facing along the path
      SetDuration(c, c.pathLengths.back());
      break;
    }
  }
  // Left set, it would make another capture divide the distance by seconds.
  c.speedBased = false;  // the duration is now in seconds
  return true;
}

// Writes the value for progress u, with offset counting whole changes from earlier loops. Mix and
// SlerpUnclamped carry on outside 0 to 1, which lets overshooting curves pass the end. False means
// the transform is gone, while a missing setter is skipped and still gives true.
bool ApplyValue(TweenCore& c, float u, float offset) {
  Transform* tr = nullptr;
  if (!ResolveTransform(c, tr)) return false;
  switch (c.kind) {
    case TweenKind::Callback:
    case TweenKind::Sequence:
      break;
    case TweenKind::Float:
      if (c.setFloat) c.setFloat(Mix(c.vStart.x, c.vEnd.x, u, offset));
      break;
    case TweenKind::Int:
      // Interpolation is done in floats and rounded at the end: 0 to 10 at u = 0.26 writes 3.
      if (c.setInt) c.setInt(Mathf::RoundToInt(Mix(c.vStart.x, c.vEnd.x, u, offset)));
      break;
    case TweenKind::Vector2:
      if (c.setVector2) c.setVector2({Mix(c.vStart.x, c.vEnd.x, u, offset), Mix(c.vStart.y, c.vEnd.y, u, offset)});
      break;
    case TweenKind::Vector3:
      if (c.setVector3) c.setVector3(Mix(c.vStart, c.vEnd, u, offset));
      break;
    case TweenKind::Color:
      if (c.setColor) c.setColor(Mix(c.cStart, c.cEnd, u, offset));
      break;
    case TweenKind::Position:
    case TweenKind::LocalPosition:
    case TweenKind::Scale: {
      const bool local = c.kind == TweenKind::LocalPosition;
      Vector3 v = Mix(c.vStart, c.vEnd, u, offset);
      if (c.axis >= 0) {
        // Only the tweened axis is written; the others stay free for other code.
        Vector3 cur = local ? tr->localPosition() : c.kind == TweenKind::Scale ? tr->localScale() : tr->position();
        cur[c.axis] = v[c.axis];
        v = cur;
      }
      if (c.kind == TweenKind::Scale)
        tr->set_localScale(v);
      else if (local)
        tr->set_localPosition(v);
      else
        tr->set_position(v);
      break;
    }
    case TweenKind::Rotation:
    case TweenKind::LocalRotation: {
      Quaternion q;
      switch (c.rotateMode) {
        case RotateMode::Fast:
          q = u == 1.0f ? c.qEnd : Quaternion::SlerpUnclamped(c.qStart, c.qEnd, u);
          break;
        case RotateMode::FastBeyond360: q = Quaternion::Euler(Mix(c.vStart, c.vEnd, u, offset)); break;
        // The turn is on the left of the start rotation for outer axes and on its right, in the
        // next case, for the object's own axes. With a given y of 90, u = 0.5 and offset 1, it is
        // 135 degrees.
        case RotateMode::WorldAxisAdd: q = Quaternion::Euler(c.vEnd * (u + offset)) * c.qStart; break;
        case RotateMode::LocalAxisAdd: q = c.qStart * Quaternion::Euler(c.vEnd * (u + offset)); break;
      }
      if (c.kind == TweenKind::Rotation)
        tr->set_rotation(q);
      else
        tr->set_localRotation(q);
      break;
    }
    case TweenKind::LookAt:
      tr->set_rotation(u == 1.0f ? c.qEnd : Quaternion::SlerpUnclamped(c.qStart, c.qEnd, u));
      break;
    case TweenKind::PunchPosition:
    case TweenKind::PunchScale:
    case TweenKind::PunchRotation: {
      const float w = PunchWave(u, c.vibrato, c.elasticity);
      // At w = 0 the captured value itself is written, so a punch leaves no rounding drift. For
      // rotations this also avoids going through Euler angles.
      if (c.kind == TweenKind::PunchPosition)
        tr->set_localPosition(w == 0.0f ? c.vStart : c.vStart + c.vParam * w);
      else if (c.kind == TweenKind::PunchScale)
        tr->set_localScale(w == 0.0f ? c.vStart : c.vStart + c.vParam * w);
      else
        tr->set_localRotation(w == 0.0f ? c.qStart : Quaternion::Euler(c.vStart + c.vParam * w));
      break;
    }
    case TweenKind::Jump: {
      Vector3 p = Mix(c.vStart, c.vEnd, u, 0.0f);
      if (u > 0.0f && u < 1.0f) {
        // k counts hops and f is the place within one. With 2 jumps and u = 0.25, f is 0.5 and 4 *
        // 0.5 * 0.5 = 1, the full jumpPower.
        const float k = u * static_cast<float>(c.numJumps);
        const float f = k - std::floor(k);
        p.y += 4.0f * f * (1.0f - f) * c.jumpPower;  // a parabola per hop, peaking at jumpPower
      }
      tr->set_position(p);
      break;
    }
    case TweenKind::Path:
    case TweenKind::LocalPath: {
      const Vector3 p = PathPosition(c, u);
      if (c.orientToPath) {
        // Faces the way it moved since the last write, so it turns round when u runs backwards. A
        // step too small to give a direction keeps the old rotation.
        const Vector3 dir = p - c.vParam;
        if (dir.sqrMagnitude() > 1e-10f) {
          if (c.kind == TweenKind::Path)
            tr->set_rotation(Quaternion::LookRotation(dir));
          else
            tr->set_localRotation(Quaternion::LookRotation(dir));
        }
      }
      // Must follow the facing step, which would otherwise compare the point with itself.
      c.vParam = p;
      if (c.kind == TweenKind::Path)
        tr->set_position(p);
      else
        tr->set_localPosition(p);
      break;
    }
  }
  return true;
}

}  // namespace engine::detail
