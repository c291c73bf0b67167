/*
 * Builds tweens from short calls and finds existing ones again by target or id. A factory checks
 * its input, takes a record from TweenSystem, writes the end value and options into it and hands
 * back a handle of slot and serial, so settings chained on that handle still reach the record. No
 * start value is read here; Float is the one that supplies its own. Factories fetch the system
 * with Get, which creates it on first use, while the kill, pause and query calls use Find and
 * answer zero or false when there is none.
 */
#include "engine/tween/tweens.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

using detail::TweenCore;
using detail::TweenKind;

namespace {

// NaN needs its own test because every comparison with it is false, so `duration < 0` alone would
// let it through. Zero and positive infinity pass.
bool CheckDuration(const char* what, float& duration) {
  if (std::isnan(duration) || duration < 0.0f) {
    Log::Error(std::string("Tweens::") + what + ": the duration must be zero or more seconds; no tween created");
    return false;
  }
  return true;
}

// The duration is checked before Get, so a rejected call does not bring a tween system into being.
// Callers must handle nullptr, which stands for both a bad duration and a missing runtime.
TweenCore* NewCore(const char* what, TweenKind kind, float duration) {
  if (!CheckDuration(what, duration)) return nullptr;
  TweenSystem* s = TweenSystem::Get();
  if (!s) return nullptr;
  TweenCore* c = s->Create(kind);
  // Infinity is stored as zero, which keeps the duration in the record finite.
  c->duration = std::isinf(duration) ? 0.0f : duration;
  return c;
}

// The null check comes first, so a call with both a null transform and a bad duration logs only
// the transform error.
TweenCore* NewTransformCore(const char* what, TweenKind kind, Transform* t, float duration) {
  if (!t) {
    Log::Error(std::string("Tweens::") + what + ": the transform is null or destroyed; no tween created");
    return nullptr;
  }
  TweenCore* c = NewCore(what, kind, duration);
  if (!c) return nullptr;
  c->transform = t;
  // The same transform is stored for two more purposes: `target` is the key that Kill, Pause and
  // IsTweening compare, and `link` is a handle by which the system can notice that the object is
  // gone.
  c->target = t;
  c->hasLink = true;
  c->link = t->GetHandle();
  return c;
}

// A null record becomes an empty handle, so callers can go on chaining settings after a failed
// creation.
Tween HandleOf(const TweenCore* c) { return c ? Tween(c->slot, c->serial) : Tween(); }

// Shared by moves and scales. An axis of -1 means the whole vector counts; 0, 1 or 2 means only
// that component of `to` was given by the caller.
Tween PositionTween(const char* what, TweenKind kind, Transform* t, Vector3 to, float duration, int axis) {
  TweenCore* c = NewTransformCore(what, kind, t, duration);
  if (!c) return {};
  c->vEnd = to;
  c->axis = axis;
  return HandleOf(c);
}

Tween RotationTween(const char* what, TweenKind kind, Transform* t, Vector3 to, float duration, RotateMode mode) {
  TweenCore* c = NewTransformCore(what, kind, t, duration);
  if (!c) return {};
  c->vEnd = to;
  c->rotateMode = mode;
  return HandleOf(c);
}

Tween PunchTween(const char* what, TweenKind kind, Transform* t, Vector3 punch, float duration, int vibrato,
                 float elasticity) {
  TweenCore* c = NewTransformCore(what, kind, t, duration);
  if (!c) return {};
  c->vParam = punch;
  // Out-of-range options are corrected without an error: a vibrato of 0 or -3 becomes 1, an
  // elasticity of 1.5 becomes 1, and a NaN elasticity becomes 1, the default in the header.
  c->vibrato = vibrato < 1 ? 1 : vibrato;
  c->elasticity = std::isnan(elasticity) ? 1.0f : Mathf::Clamp01(elasticity);
  return HandleOf(c);
}

Tween PathTween(const char* what, TweenKind kind, Transform* t, std::span<const Vector3> waypoints, float duration,
                const PathOptions& o) {
  // Tested before a record is taken, so an empty path leaves no half-filled tween in the pool.
  if (waypoints.empty()) {
    Log::Error(std::string("Tweens::") + what + ": a path needs at least one waypoint; no tween created");
    return {};
  }
  TweenCore* c = NewTransformCore(what, kind, t, duration);
  if (!c) return {};
  // The span does not own its points, so they are copied; the caller's array may be gone by the
  // time the tween runs.
  c->waypoints.assign(waypoints.begin(), waypoints.end());
  c->pathType = o.type;
  c->pathClosed = o.closed;
  c->orientToPath = o.orientToPath;
  c->ease = Ease::Linear;  // paths keep an even pace by default
  return HandleOf(c);
}

// Find is used so that killing does not create a system merely to learn that it holds no tweens.
template <class Pred>
int KillMatching(Pred pred, bool complete) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->KillWhere(pred, complete) : 0;
}

}  // namespace

Tween Tweens::Move(Transform* t, Vector3 to, float d) { return PositionTween("Move", TweenKind::Position, t, to, d, -1); }
Tween Tweens::LocalMove(Transform* t, Vector3 to, float d) {
  return PositionTween("LocalMove", TweenKind::LocalPosition, t, to, d, -1);
}
// `axis` must be 0, 1 or 2, as it indexes the vector. MoveY(t, 3, 1) arrives with axis 1 and
// stores 3 in that component; the other two are not destinations.
Tween Tweens::MoveAxis(Transform* t, int axis, float to, float d, bool local) {
  Vector3 v;
  v[axis] = to;
  return PositionTween(local ? "LocalMoveAxis" : "MoveAxis", local ? TweenKind::LocalPosition : TweenKind::Position, t,
                       v, d, axis);
}
Tween Tweens::Scale(Transform* t, Vector3 to, float d) { return PositionTween("Scale", TweenKind::Scale, t, to, d, -1); }

Tween Tweens::Rotate(Transform* t, Vector3 to, float d, RotateMode mode) {
  return RotationTween("Rotate", TweenKind::Rotation, t, to, d, mode);
}
Tween Tweens::LocalRotate(Transform* t, Vector3 to, float d, RotateMode mode) {
  return RotationTween("LocalRotate", TweenKind::LocalRotation, t, to, d, mode);
}
Tween Tweens::RotateQuaternion(Transform* t, Quaternion to, float d) {
  // The record keeps rotation targets as Euler angles, so the quaternion is normalized and
  // converted first.
  return RotationTween("RotateQuaternion", TweenKind::Rotation, t, to.normalized().eulerAngles(), d, RotateMode::Fast);
}
Tween Tweens::LookAt(Transform* t, Vector3 point, float d, Vector3 up) {
  TweenCore* c = NewTransformCore("LookAt", TweenKind::LookAt, t, d);
  if (!c) return {};
  c->vEnd = point;
  // `vParam` is shared between kinds: here it holds the up direction, for punches the punch
  // vector.
  c->vParam = up;
  return HandleOf(c);
}

Tween Tweens::PunchScale(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return PunchTween("PunchScale", TweenKind::PunchScale, t, punch, d, vibrato, elasticity);
}
Tween Tweens::PunchPosition(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return PunchTween("PunchPosition", TweenKind::PunchPosition, t, punch, d, vibrato, elasticity);
}
Tween Tweens::PunchRotation(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return PunchTween("PunchRotation", TweenKind::PunchRotation, t, punch, d, vibrato, elasticity);
}

Tween Tweens::Jump(Transform* t, Vector3 to, float jumpPower, int numJumps, float d) {
  TweenCore* c = NewTransformCore("Jump", TweenKind::Jump, t, d);
  if (!c) return {};
  c->vEnd = to;
  // A NaN power becomes 0 and a jump count below 1 becomes 1, while a negative power is kept as
  // given.
  c->jumpPower = std::isnan(jumpPower) ? 0.0f : jumpPower;
  c->numJumps = numJumps < 1 ? 1 : numJumps;
  c->ease = Ease::Linear;  // hops keep their rhythm unless an ease is asked for
  return HandleOf(c);
}

Tween Tweens::Path(Transform* t, std::span<const Vector3> waypoints, float d, PathType type) {
  PathOptions o;
  o.type = type;
  return PathTween("Path", TweenKind::Path, t, waypoints, d, o);
}
Tween Tweens::Path(Transform* t, std::span<const Vector3> waypoints, float d, const PathOptions& o) {
  return PathTween("Path", TweenKind::Path, t, waypoints, d, o);
}
Tween Tweens::LocalPath(Transform* t, std::span<const Vector3> waypoints, float d, const PathOptions& o) {
  return PathTween("LocalPath", TweenKind::LocalPath, t, waypoints, d, o);
}

// ---- values ----

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float d) {
  // Unlike the transform factories, the getter and setter forms set neither target nor link. Until
  // the caller adds SetTarget or SetLink, Kill by target cannot find the tween, and whatever the
  // functions capture must outlive it.
  TweenCore* c = NewCore("To", TweenKind::Float, d);
  if (!c) return {};
  c->getFloat = std::move(getter);
  c->setFloat = std::move(setter);
  c->vEnd.x = to;
  return HandleOf(c);
}
Tween Tweens::To(std::function<int()> getter, std::function<void(int)> setter, int to, float d) {
  TweenCore* c = NewCore("To", TweenKind::Int, d);
  if (!c) return {};
  c->getInt = std::move(getter);
  c->setInt = std::move(setter);
  // The end value travels as a float, which holds whole numbers exactly up to 16,777,216.
  c->vEnd.x = static_cast<float>(to);
  return HandleOf(c);
}
Tween Tweens::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 to, float d) {
  TweenCore* c = NewCore("To", TweenKind::Vector2, d);
  if (!c) return {};
  c->getVector2 = std::move(getter);
  c->setVector2 = std::move(setter);
  c->vEnd = {to.x, to.y, 0.0f};
  return HandleOf(c);
}
Tween Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to, float d) {
  TweenCore* c = NewCore("To", TweenKind::Vector3, d);
  if (!c) return {};
  c->getVector3 = std::move(getter);
  c->setVector3 = std::move(setter);
  c->vEnd = to;
  return HandleOf(c);
}
Tween Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float d) {
  TweenCore* c = NewCore("To", TweenKind::Color, d);
  if (!c) return {};
  c->getColor = std::move(getter);
  c->setColor = std::move(setter);
  // Colours have an end field of their own, because four components do not fit in the Vector3 used
  // by the other kinds.
  c->cEnd = to;
  return HandleOf(c);
}
Tween Tweens::Float(float from, float to, float d, std::function<void(float)> onValue) {
  TweenCore* c = NewCore("Float", TweenKind::Float, d);
  if (!c) return {};
  c->setFloat = std::move(onValue);
  // With no getter to ask, the start value is written now and flagged as already known.
  c->hasPresetStart = true;
  c->vStart.x = from;
  c->vEnd.x = to;
  return HandleOf(c);
}

// ---- timelines and timers ----

engine::Sequence Tweens::Sequence() {
  TweenCore* c = NewCore("Sequence", TweenKind::Sequence, 0.0f);
  // The class name must be qualified here, because inside this member function plain `Sequence`
  // means the function itself.
  return c ? engine::Sequence(c->slot, c->serial) : engine::Sequence();
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> cb, bool ignoreTimeScale) {
  TweenCore* c = NewCore("DelayedCall", TweenKind::Callback, seconds);
  if (!c) return {};
  // The wait is simply the tween's duration and the callback its completion handler:
  // DelayedCall(2, cb) is a two-second tween that animates nothing.
  c->onComplete = std::move(cb);
  c->unscaled = ignoreTimeScale;
  return HandleOf(c);
}

// ---- by target ----

int Tweens::Kill(const void* target, bool complete) {
  // A null target is refused because it would match any tween whose own target is null.
  if (!target) return 0;
  return KillMatching([target](const TweenCore& c) { return c.target == target; }, complete);
}
int Tweens::KillById(int id, bool complete) {
  // Id 0 is refused in the same way, so tweens carrying it cannot be killed by id.
  if (id == 0) return 0;
  return KillMatching([id](const TweenCore& c) { return c.id == id; }, complete);
}
int Tweens::KillAll(bool complete) {
  // Only top-level tweens match, so the answer counts a sequence of five tweens as one.
  return KillMatching([](const TweenCore& c) { return c.parentSlot == detail::NO_SLOT; }, complete);
}
bool Tweens::IsTweening(const void* target, bool alsoPlaying) {
  TweenSystem* s = TweenSystem::Find();
  if (!s || !target) return false;
  return s->Any([&](const TweenCore& c) {
    // A temporary handle is made from slot and serial so that the playing test is the one a
    // caller's own handle would use.
    return c.target == target && (!alsoPlaying || Tween(c.slot, c.serial).IsPlaying());
  });
}
int Tweens::Pause(const void* target) {
  TweenSystem* s = TweenSystem::Find();
  if (!s || !target) return 0;
  // Only top-level tweens are touched: a child of a sequence keeps its state even if it has this
  // target. The answer counts matches, including tweens that were paused already.
  return s->ForEachTopLevel([target](const TweenCore& c) { return c.target == target; },
                            [](TweenCore& c) { c.playing = false; });
}
int Tweens::Play(const void* target) {
  TweenSystem* s = TweenSystem::Find();
  if (!s || !target) return 0;
  return s->ForEachTopLevel([target](const TweenCore& c) { return c.target == target; },
                            [](TweenCore& c) { c.playing = true; });
}
int Tweens::PauseAll() {
  TweenSystem* s = TweenSystem::Find();
  // Nested tweens are left alone here too, so PlayAll does not have to restore separate states
  // inside a sequence.
  return s ? s->ForEachTopLevel([](const TweenCore&) { return true; }, [](TweenCore& c) { c.playing = false; }) : 0;
}
int Tweens::PlayAll() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ForEachTopLevel([](const TweenCore&) { return true; }, [](TweenCore& c) { c.playing = true; }) : 0;
}
int Tweens::ActiveCount() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ActiveCount() : 0;
}

}  // namespace engine
