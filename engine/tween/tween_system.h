#pragma once
// The system that owns and advances every tween of the current runtime.
//
// Tweens live in a pool of records; a killed record is recycled after the update pass, so
// running tweens allocate nothing per frame. Handles (Tween, Sequence) name a record by
// slot and serial and go quiet once their tween is gone.
//
// Tweens advance in the AfterRoutines hook: by Time::deltaTime(), or by
// Time::unscaledDeltaTime() for tweens set with SetUpdate(true). A tween created during a
// frame (before that hook) moves in the same frame; one created by a tween callback starts
// in the next frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween_core.h"

namespace engine {

class TweenSystem final : public EngineSystem {
 public:
  ~TweenSystem() override;

  /// The current runtime's tween system, created and registered on first use;
  /// nullptr (with an error logged) when no runtime exists.
  static TweenSystem* Get();
  /// The current runtime's tween system if one was created, else nullptr.
  static TweenSystem* Find();

  void AfterRoutines() override;

  /// Live tweens, nested ones included.
  int ActiveCount() const;
  /// Records in the pool, live or free (grows to the peak number of tweens at once).
  int PoolSize() const { return static_cast<int>(pool_.size()); }

  // ---- used by the tween handles and the Tweens facade ----
  detail::TweenCore* Create(detail::TweenKind kind);
  /// The live record for a handle, or nullptr.
  detail::TweenCore* Resolve(uint32_t slot, uint32_t serial) const;
  void Kill(detail::TweenCore& c, bool complete);
  void Complete(detail::TweenCore& c);
  void Rewind(detail::TweenCore& c);
  void Restart(detail::TweenCore& c, bool includeDelay);
  void Goto(detail::TweenCore& c, float to, bool andPlay);
  void From(detail::TweenCore& c, bool relative);
  /// Kills every live tween matching `pred`; answers how many (tweens whose linked object is
  /// already gone are killed silently and not counted).
  template <class Pred>
  int KillWhere(Pred pred, bool complete) {
    int n = 0;
    for (size_t i = 0; i < pool_.size(); ++i) {
      detail::TweenCore& c = *pool_[i];
      if (!c.alive || !pred(c)) continue;
      if (LinkGone(c)) {
        KillSilently(c);
      } else {
        Kill(c, complete);
        ++n;
      }
    }
    return n;
  }
  template <class Pred>
  bool Any(Pred pred) const {
    for (auto& c : pool_)
      if (c->alive && !LinkGone(*c) && pred(*c)) return true;
    return false;
  }
  /// Plays, pauses or rewinds every top-level tween matching `pred`.
  template <class Pred, class Op>
  int ForEachTopLevel(Pred pred, Op op) {
    int n = 0;
    for (size_t i = 0; i < pool_.size(); ++i) {
      detail::TweenCore& c = *pool_[i];
      if (c.alive && c.parentSlot == detail::NO_SLOT && pred(c)) {
        op(c);
        ++n;
      }
    }
    return n;
  }
  // Sequence building.
  bool AddToSequence(detail::TweenCore& seq, detail::TweenCore& child, float time, bool isAppend);
  bool AddCallback(detail::TweenCore& seq, float time, std::function<void()> cb, bool front);
  bool AddInterval(detail::TweenCore& seq, float seconds, bool prepend);

 private:
  explicit TweenSystem(Runtime* rt);
  static bool LinkGone(const detail::TweenCore& c);
  void Advance(detail::TweenCore& c, float dt);
  /// Moves a tween to `pos` seconds (after its delay); false when it died on the way.
  bool GotoPosition(detail::TweenCore& c, double pos, bool silent);
  void SequenceGoto(detail::TweenCore& s, double pos, bool silent);
  void Traverse(detail::TweenCore& s, float a, float b, bool includeStart, bool silent);
  void ChildGoto(detail::TweenCore& s, detail::SequenceItem& it, float local, bool forward, bool silent);
  void RewindChildren(detail::TweenCore& s);
  void KillSilently(detail::TweenCore& c);
  void Compact();
  void Recycle(detail::TweenCore& c);

  Runtime* runtime_;
  Subscription runtimeAlive_;  ///< expires with the runtime's events, so a dead runtime is noticed
  std::vector<std::unique_ptr<detail::TweenCore>> pool_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> active_;  ///< top-level tweens in creation order
  std::vector<uint32_t> dead_;    ///< killed records waiting for the end of the pass
  int busy_ = 0;
};

namespace detail {
/// Reads the start values (and the duration of a speed-based tween); false when the
/// target is gone.
bool CaptureStart(TweenCore& c);
/// Writes the value at progress `u` plus `loopOffset` whole changes; false when the
/// target is gone.
bool ApplyValue(TweenCore& c, float u, float loopOffset);
/// Total span of a tween inside a sequence: delay plus all loops.
float NestedSpan(const TweenCore& c);
}  // namespace detail

}  // namespace engine
