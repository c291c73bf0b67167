#pragma once
// Short calls that create tweens, and kill / query by target.
//
//   Tweens::Move(tr, {0, 2, 0}, 1.0f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
//   Tweens::PunchScale(tr, {0.3f, 0.3f, 0.3f}, 0.4f);
//   Tweens::Sequence().Append(Tweens::Scale(tr, 1.2f, 0.1f)).Append(Tweens::Scale(tr, 1.0f, 0.1f));
//   Tweens::DelayedCall(2.0f, [this] { ShowResults(); });
//   Tweens::Kill(tr);  // everything tweening tr
//
// Transform tweens target their transform and stop silently when it is destroyed. Fades,
// fills and volumes are generic getter/setter tweens; link them to their component so that
// they stop when it goes:
//
//   // widget fade
//   Tweens::To([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.0f, 0.25f).SetLink(g).SetTarget(g);
//   // image fill
//   Tweens::To([img] { return img->fillAmount; }, [img](float f) { img->fillAmount = f; }, 1.0f, 0.5f).SetLink(img);
//   // anchored position
//   Tweens::To([rt] { return rt->anchoredPosition; }, [rt](Vector2 p) { rt->anchoredPosition = p; },
//              Vector2{0, 120}, 0.3f).SetLink(rt).SetTarget(rt);
//   // colour
//   Tweens::ColorTo([img] { return img->color; }, [img](Color c) { img->color = c; }, Color::red(), 0.2f).SetLink(img);
//   // audio volume, also while the game is paused
//   Tweens::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, 0.0f, 1.0f)
//       .SetUpdate(true).SetLink(src);
//   // a counter shown in a label
//   Tweens::To([&shown] { return shown; }, [lbl, &shown](int v) { shown = v; lbl->SetNumber(v); }, 250, 1.0f);
//
// Calls with a null transform, a negative or NaN duration, or no runtime log an error and
// answer an empty handle (every call on it does nothing).
#include <functional>
#include <span>

#include "engine/tween/tween.h"

namespace engine {

/// Options of a path tween.
struct PathOptions {
  PathType type = PathType::Linear;  ///< straight or curved segments
  bool closed = false;               ///< adds a last segment back to the start
  bool orientToPath = false;         ///< the transform faces where it moves
};

class Tweens {
 public:
  // ---- transforms ----
  static Tween Move(Transform* t, Vector3 to, float duration);
  static Tween LocalMove(Transform* t, Vector3 to, float duration);
  static Tween MoveX(Transform* t, float to, float duration) { return MoveAxis(t, 0, to, duration, false); }
  static Tween MoveY(Transform* t, float to, float duration) { return MoveAxis(t, 1, to, duration, false); }
  static Tween MoveZ(Transform* t, float to, float duration) { return MoveAxis(t, 2, to, duration, false); }
  static Tween LocalMoveX(Transform* t, float to, float duration) { return MoveAxis(t, 0, to, duration, true); }
  static Tween LocalMoveY(Transform* t, float to, float duration) { return MoveAxis(t, 1, to, duration, true); }
  static Tween LocalMoveZ(Transform* t, float to, float duration) { return MoveAxis(t, 2, to, duration, true); }
  /// To Euler angles `to` (degrees); see RotateMode for full turns.
  static Tween Rotate(Transform* t, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
  static Tween LocalRotate(Transform* t, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
  /// To a rotation, the shortest way.
  static Tween RotateQuaternion(Transform* t, Quaternion to, float duration);
  /// Turns to face `worldPoint`.
  static Tween LookAt(Transform* t, Vector3 worldPoint, float duration, Vector3 up = Vector3::up());
  static Tween Scale(Transform* t, Vector3 to, float duration);
  static Tween Scale(Transform* t, float to, float duration) { return Scale(t, Vector3{to, to, to}, duration); }
  /// Swings the local scale towards `punch` and back to where it was, `vibrato` times,
  /// swinging past the start by `elasticity` (0..1). Ends exactly at the start value.
  static Tween PunchScale(Transform* t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
  static Tween PunchPosition(Transform* t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
  /// `punch` in Euler degrees.
  static Tween PunchRotation(Transform* t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
  /// Moves to `to` in `numJumps` parabolic hops `jumpPower` high (world space).
  static Tween Jump(Transform* t, Vector3 to, float jumpPower, int numJumps, float duration);
  /// Moves from the current position through `waypoints` (world space).
  static Tween Path(Transform* t, std::span<const Vector3> waypoints, float duration, PathType type = PathType::Linear);
  static Tween Path(Transform* t, std::span<const Vector3> waypoints, float duration, const PathOptions& options);
  static Tween LocalPath(Transform* t, std::span<const Vector3> waypoints, float duration,
                         const PathOptions& options = {});

  // ---- values ----
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
  static Tween To(std::function<int()> getter, std::function<void(int)> setter, int to, float duration);
  static Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 to, float duration);
  static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to, float duration);
  static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration);
  static Tween ColorTo(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration) {
    return To(std::move(getter), std::move(setter), to, duration);
  }
  /// A value with no getter: calls `onValue` with from → to.
  static Tween Float(float from, float to, float duration, std::function<void(float)> onValue);

  // ---- timelines and timers ----
  static engine::Sequence Sequence();
  /// Calls `cb` after `seconds`; by default on unscaled time, so it runs while paused.
  static Tween DelayedCall(float seconds, std::function<void()> cb, bool ignoreTimeScale = true);

  // ---- by target ----
  /// Kills every tween whose target is `target` (nested ones included); answers how many.
  static int Kill(const void* target, bool complete = false);
  static int KillById(int id, bool complete = false);
  /// Kills every tween; answers how many top-level tweens it killed.
  static int KillAll(bool complete = false);
  /// True while a live tween targets `target` (and, with `alsoPlaying`, is playing).
  static bool IsTweening(const void* target, bool alsoPlaying = false);
  static int Pause(const void* target);
  static int Play(const void* target);
  static int PauseAll();
  static int PlayAll();
  /// Live tweens, nested ones included.
  static int ActiveCount();

 private:
  static Tween MoveAxis(Transform* t, int axis, float to, float duration, bool local);
};

}  // namespace engine
