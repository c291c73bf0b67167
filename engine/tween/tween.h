#pragma once
// Tween handles. A handle names one tween; once that tween is killed (or recycled) every
// call on the handle does nothing and the queries answer "not active", so game code may keep
// handles freely. Options chain:
//
//   Tweens::Move(door, {0, 3, 0}, 0.5f).SetEase(Ease::OutBack).SetDelay(0.2f).OnComplete([] { ... });
//
// Options are read when the tween starts (after its delay), so set them right after creating
// it. A tween nested in a sequence is driven by the sequence: control the sequence instead
// (play, pause, rewind and goto calls on a nested tween are ignored; Kill works).
#include <cstdint>
#include <functional>

#include "engine/tween/tween_system.h"

namespace engine {

class Object;

/// What every handle shares: identity and queries.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(uint32_t slot, uint32_t serial) : slot_(slot), serial_(serial) {}

  /// Not yet killed.
  bool IsActive() const { return Core() != nullptr; }
  /// Active, not paused and not complete.
  bool IsPlaying() const;
  bool IsComplete() const;
  /// One loop's duration in seconds, or all loops (infinity when endless).
  float Duration(bool includeLoops = false) const;
  /// Seconds played after the delay: in the current loop, or over all loops.
  float Elapsed(bool includeLoops = true) const;
  /// Elapsed over duration, 0..1 (of the current loop, or of all loops).
  float ElapsedPercentage(bool includeLoops = true) const;
  int CompletedLoops() const;
  float Delay() const;
  /// Kills the tween; with `complete` it first jumps to the end and fires OnComplete.
  void Kill(bool complete = false) const;
  /// Jumps to the end, fires OnComplete, and kills it unless auto-kill is off.
  void Complete() const;

  explicit operator bool() const { return IsActive(); }
  bool operator==(const TweenHandle&) const = default;
  uint32_t slot() const { return slot_; }
  uint32_t serial() const { return serial_; }

 protected:
  detail::TweenCore* Core() const;
  uint32_t slot_ = 0;
  uint32_t serial_ = 0;
};

/// The chained options, each returning the handle itself.
template <class Self>
class TweenOptions : public TweenHandle {
 public:
  using TweenHandle::TweenHandle;

  /// Ease of the tween (OutQuad by default; Linear for sequences and delayed calls).
  Self SetEase(Ease e, float overshoot = DEFAULT_OVERSHOOT) const {
    if (auto* c = Core()) {
      c->ease = e;
      c->overshoot = overshoot;
    }
    return Me();
  }
  /// Seconds to wait before starting (only before it has started).
  Self SetDelay(float seconds) const;
  /// `loops` plays (-1 endless; 0 reads as 1).
  Self SetLoops(int loops, LoopType type = LoopType::Restart) const;
  /// Advance by unscaled time (keeps running when the time scale is 0).
  Self SetUpdate(bool unscaledTime) const {
    if (auto* c = Core()) c->unscaled = unscaledTime;
    return Me();
  }
  /// Read the end value as an offset from the start value.
  Self SetRelative(bool relative = true) const {
    if (auto* c = Core()) c->relative = relative;
    return Me();
  }
  /// Read the duration as units (degrees for rotations) per second.
  Self SetSpeedBased(bool speedBased = true) const {
    if (auto* c = Core(); c && !c->captured) c->speedBased = speedBased;
    return Me();
  }
  /// The key Tweens::Kill / IsTweening find the tween by (transform tweens: the transform).
  Self SetTarget(const void* target) const {
    if (auto* c = Core()) c->target = target;
    return Me();
  }
  Self SetId(int id) const {
    if (auto* c = Core()) c->id = id;
    return Me();
  }
  /// Bounds the tween's life by an engine object: once it is destroyed the tween is killed
  /// silently (no callbacks). Use it for getter/setter tweens that touch a component.
  Self SetLink(const Object* obj) const;
  Self SetAutoKill(bool autoKill) const {
    if (auto* c = Core()) c->autoKill = autoKill;
    return Me();
  }
  /// This tween's own speed factor [Limit: >= 0].
  Self SetTimeScale(float scale) const {
    if (auto* c = Core()) c->timeScale = scale > 0.0f ? scale : 0.0f;
    return Me();
  }
  /// Plays from the given value to the current one (moves, scales and values).
  Self From(bool relative = false) const {
    if (auto* c = Core()) TweenSystem::Find()->From(*c, relative);
    return Me();
  }

  /// Fires once, when the tween first starts after its delay.
  Self OnStart(std::function<void()> cb) const { return Set(&detail::TweenCore::onStart, std::move(cb)); }
  /// Fires every time the tween moves.
  Self OnUpdate(std::function<void()> cb) const { return Set(&detail::TweenCore::onUpdate, std::move(cb)); }
  /// Fires at the end of every loop.
  Self OnStepComplete(std::function<void()> cb) const { return Set(&detail::TweenCore::onStepComplete, std::move(cb)); }
  /// Fires once at the end (never for endless loops unless Complete is called).
  Self OnComplete(std::function<void()> cb) const { return Set(&detail::TweenCore::onComplete, std::move(cb)); }
  /// Fires when the tween is killed (not when its linked object died).
  Self OnKill(std::function<void()> cb) const { return Set(&detail::TweenCore::onKill, std::move(cb)); }
  Self OnRewind(std::function<void()> cb) const { return Set(&detail::TweenCore::onRewind, std::move(cb)); }

  Self Pause() const {
    if (auto* c = Core(); c && c->parentSlot == detail::NO_SLOT) c->playing = false;
    return Me();
  }
  Self Play() const {
    if (auto* c = Core(); c && c->parentSlot == detail::NO_SLOT) c->playing = true;
    return Me();
  }
  Self TogglePause() const {
    if (auto* c = Core(); c && c->parentSlot == detail::NO_SLOT) c->playing = !c->playing;
    return Me();
  }
  /// Back to the start values and playing again (the delay too unless `includeDelay` is false).
  Self Restart(bool includeDelay = true) const {
    if (auto* c = Core()) TweenSystem::Find()->Restart(*c, includeDelay);
    return Me();
  }
  /// Back to the start values, paused.
  Self Rewind() const {
    if (auto* c = Core()) TweenSystem::Find()->Rewind(*c);
    return Me();
  }
  /// Jumps to `seconds` (after the delay, all loops); plays on from there if `andPlay`.
  Self Goto(float seconds, bool andPlay = false) const {
    if (auto* c = Core()) TweenSystem::Find()->Goto(*c, seconds, andPlay);
    return Me();
  }

 protected:
  Self Me() const { return Self(slot_, serial_); }
  Self Set(std::function<void()> detail::TweenCore::*field, std::function<void()> cb) const {
    if (auto* c = Core()) c->*field = std::move(cb);
    return Me();
  }
};

/// A single tween.
class Tween : public TweenOptions<Tween> {
 public:
  using TweenOptions<Tween>::TweenOptions;
};

/// A timeline of tweens and callbacks. Build it before it starts playing (it starts on the
/// next tween update, like any tween); additions after that are refused with a warning.
/// A tween's place and length are taken when it is added, so set its delay and loops first.
class Sequence : public TweenOptions<Sequence> {
 public:
  using TweenOptions<Sequence>::TweenOptions;
  operator Tween() const { return Tween(slot_, serial_); }

  /// Adds `t` at the end of the timeline.
  Sequence Append(const TweenHandle& t) const;
  /// Adds `t` at the start of the timeline and shifts everything after it.
  Sequence Prepend(const TweenHandle& t) const;
  /// Adds `t` to play together with the last appended tween.
  Sequence Join(const TweenHandle& t) const;
  /// Adds `t` at `seconds` on the timeline.
  Sequence Insert(float seconds, const TweenHandle& t) const;
  Sequence AppendInterval(float seconds) const;
  Sequence PrependInterval(float seconds) const;
  Sequence AppendCallback(std::function<void()> cb) const;
  Sequence PrependCallback(std::function<void()> cb) const;
  Sequence InsertCallback(float seconds, std::function<void()> cb) const;
};

}  // namespace engine
