// Sequences: a timeline of nested tweens and callbacks, driven by the sequence's own time.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_system.h"

namespace engine {

using detail::NO_SLOT;
using detail::SequenceItem;
using detail::TweenCore;
using detail::TweenKind;

namespace {

// A segment ending within this many seconds of the loop's end counts as having reached it, so
// rounding cannot leave a sliver of loop to play.
constexpr double LOOP_EPSILON = 1e-6;
// More whole loops than this in a single move are mostly skipped instead of being played one by
// one.
constexpr double MAX_LOOPS_WALKED = 64;

// The callback goes back into its item after running, unless it installed another, because the
// same item fires again on later loops.
void CallItem(std::function<void()>& slot) {
  if (!slot) return;
  std::function<void()> f = std::move(slot);
  slot = nullptr;
  f();
  if (!slot) slot = std::move(f);
}

// Sequence-local time for `t` seconds into loop `loop`, through the sequence's ease.
float LocalTime(const TweenCore& s, double loop, double t) {
  // A zero-length timeline has the single instant 0, and returning it here avoids the division by
  // zero below.
  if (s.duration <= 0.0f) return 0.0f;
  float tt = static_cast<float>(t / s.duration);
  // Odd Yoyo loops are mirrored: with a duration of 2, t = 0.5 in loop 1 gives 0.25, then 0.75,
  // which is local time 1.5 under a linear ease.
  if (s.loopType == LoopType::Yoyo && std::fmod(loop, 2.0) >= 1.0) tt = 1.0f - tt;
  return Evaluate(s.ease, tt, s.overshoot) * s.duration;
}

}  // namespace

float detail::NestedSpan(const TweenCore& c) { return c.delay + c.duration * static_cast<float>(std::max(1, c.loops)); }

// ---- building ----

bool TweenSystem::AddToSequence(TweenCore& seq, TweenCore& child, float time, bool isAppend) {
  if (seq.captured) {
    Log::Warning("Sequence: cannot add to a sequence that has already started");
    return false;
  }
  if (&seq == &child || child.parentSlot != NO_SLOT) {
    Log::Warning("Sequence: the tween is already nested in a sequence");
    return false;
  }
  if (child.captured || child.position > 0) {
    Log::Warning("Sequence: the tween has already started; only fresh tweens can be nested");
    return false;
  }
  // Walks from the sequence up through its owners. If A already holds B, adding A to B goes from B
  // to A and is refused, since a cycle would make the recursive play and kill calls endless.
  for (const TweenCore* p = &seq; p; p = p->parentSlot == NO_SLOT ? nullptr : Resolve(p->parentSlot, p->parentSerial)) {
    if (p == &child) {
      Log::Warning("Sequence: nesting a sequence inside itself is not allowed");
      return false;
    }
  }
  if (child.loops < 0) {
    Log::Warning("Sequence: endless loops are not allowed in a nested tween; it plays once");
    child.loops = 1;
  }
  if (child.speedBased) {
    Log::Warning("Sequence: a nested tween cannot be speed based; its duration is read as seconds");
    child.speedBased = false;
  }
  // Written as a negated test so that NaN becomes 0 along with negative times.
  if (!(time >= 0.0f)) time = 0.0f;
  // From here on the parent drives the child: AfterRoutines skips records that have a parent, and
  // Compact drops them from the active list.
  child.parentSlot = seq.slot;
  child.parentSerial = seq.serial;
  child.playing = true;
  child.delayLeft = 0.0f;  // the delay is part of the child's place on the timeline
  SequenceItem it;
  it.time = time;
  it.slot = child.slot;
  it.serial = child.serial;
  seq.items.push_back(std::move(it));
  if (isAppend) seq.lastAppendTime = time;
  // The duration only grows: a child of span 2.5 placed at 2 stretches a 3 second sequence to 4.5,
  // while one that fits inside leaves it unchanged.
  seq.duration = std::max(seq.duration, time + detail::NestedSpan(child));
  return true;
}

bool TweenSystem::AddCallback(TweenCore& seq, float time, std::function<void()> cb, bool front) {
  if (seq.captured) {
    Log::Warning("Sequence: cannot add to a sequence that has already started");
    return false;
  }
  if (!(time >= 0.0f)) time = 0.0f;
  SequenceItem it;
  it.time = time;
  it.callback = std::move(cb);
  // Position in the list decides the order among callbacks at the same time: Traverse runs them
  // front to back going forward, and in reverse going backward.
  if (front)
    seq.items.insert(seq.items.begin(), std::move(it));
  else
    seq.items.push_back(std::move(it));
  seq.duration = std::max(seq.duration, time);
  return true;
}

bool TweenSystem::AddInterval(TweenCore& seq, float seconds, bool prepend) {
  if (seq.captured) {
    Log::Warning("Sequence: cannot add to a sequence that has already started");
    return false;
  }
  if (!(seconds >= 0.0f)) {
    Log::Warning("Sequence: an interval must be zero or more seconds; ignored");
    return false;
  }
  // Prepending shifts every item and the Join position together: items at 0 and 1 in a 2 second
  // sequence move to 0.5 and 1.5 for an interval of 0.5, and the length becomes 2.5.
  if (prepend) {
    for (SequenceItem& it : seq.items) it.time += seconds;
    seq.lastAppendTime += seconds;
  }
  seq.duration += seconds;
  return true;
}

// ---- playing ----

void TweenSystem::SequenceGoto(TweenCore& s, double pos, bool silent) {
  const double dur = s.duration;
  if (pos < s.position) {
    // Going back: reset the timeline and replay quietly up to `pos`.
    RewindChildren(s);
    s.position = 0;
    s.completedLoops = 0;
    s.loopStartPending = true;
    // The replay only restores values; callbacks that already ran on the way forward must not fire
    // again.
    silent = true;
  }
  // Traverse leaves out items lying exactly at its starting time, so a zero-length pass with
  // includeStart runs those at the loop's first instant.
  if (s.loopStartPending) {
    s.loopStartPending = false;
    const float l = LocalTime(s, s.completedLoops, 0.0);
    Traverse(s, l, l, true, silent);
    if (!s.alive) return;
  }
  if (dur <= 0.0) {
    s.position = pos;
    s.completedLoops = s.loops < 0 ? 0 : s.loops;
    return;
  }
  // Whole loops beyond a few are skipped: the timeline state repeats.
  const double ahead = std::floor((pos - s.position) / dur);
  // With a duration of 0.5, a jump of 50 seconds is 100 loops: 98 are added to the counters
  // without running their callbacks and the rest are walked. Yoyo skips an even number so that the
  // direction of play stays right.
  if (ahead > MAX_LOOPS_WALKED) {
    double skip = ahead - 2;
    if (s.loopType == LoopType::Yoyo) skip -= std::fmod(skip, 2.0);
    s.completedLoops += static_cast<int>(skip);
    s.position += skip * dur;
  }
  while (s.position < pos) {
    const double loop = s.completedLoops;
    const double loopStart = loop * dur, loopEnd = loopStart + dur;
    const double segEnd = std::min(pos, loopEnd);
    Traverse(s, LocalTime(s, loop, s.position - loopStart), LocalTime(s, loop, segEnd - loopStart), false, silent);
    if (!s.alive) return;
    s.position = segEnd;
    // Short of the loop's end the move is finished; otherwise the position snaps to the exact end,
    // so errors do not build up over loops.
    if (segEnd < loopEnd - LOOP_EPSILON) break;
    s.position = loopEnd;
    s.completedLoops += 1;
    // Leaving before the rewind below keeps the children at their end values after the last loop.
    if (s.loops > 0 && s.completedLoops >= s.loops) break;
    // A Yoyo loop carries on from where the children stand, in the other direction; the other
    // types put them back at the start first.
    if (s.loopType != LoopType::Yoyo) {
      RewindChildren(s);
      const float l = LocalTime(s, s.completedLoops, 0.0);
      Traverse(s, l, l, true, silent);
      if (!s.alive) return;
    }
  }
}

// Moves local time from a to b in steps, each ending at the nearest item boundary. With a callback
// at 1 and a child from 0.5 to 2, going from 0 to 3 stops at 0.5, 1, 2 and 3.
void TweenSystem::Traverse(TweenCore& s, float a, float b, bool includeStart, bool silent) {
  const bool forward = b >= a;
  float cur = a;
  for (bool first = true;; first = false) {
    // Stop at every start, end and callback time on the way so that they run in time order.
    float next = b;
    auto consider = [&](float p) {
      if (forward ? (p > cur && p < next) : (p < cur && p > next)) next = p;
    };
    for (const SequenceItem& it : s.items) {
      consider(it.time);
      if (it.slot != NO_SLOT)
        if (const TweenCore* ch = Resolve(it.slot, it.serial)) {
          consider(it.time + ch->delay);
          consider(it.time + detail::NestedSpan(*ch));
        }
    }
    const size_t n = s.items.size();
    for (size_t k = 0; k < n; ++k) {
      SequenceItem& it = s.items[forward ? k : n - 1 - k];
      if (it.slot == NO_SLOT) {
        // The window excludes its start and includes its end, so a callback lying on a stop fires
        // in one step and not again in the next.
        const bool hit = forward ? ((it.time > cur || (includeStart && first && it.time == cur)) && it.time <= next)
                                 : (it.time < cur && it.time >= next);
        if (hit && !silent) CallItem(it.callback);
      } else {
        ChildGoto(s, it, next, forward, silent);
      }
      // A callback may have killed the sequence, so this is checked after each item.
      if (!s.alive) return;
    }
    if (next == b) return;
    cur = next;
  }
}

void TweenSystem::ChildGoto(TweenCore& s, SequenceItem& it, float local, bool forward, bool silent) {
  (void)s;
  TweenCore* ch = Resolve(it.slot, it.serial);
  if (!ch) return;
  const double begin = static_cast<double>(it.time) + ch->delay;
  const double span = static_cast<double>(ch->duration) * std::max(1, ch->loops);
  double rel = local - begin;
  if (forward) {
    if (rel < 0) return;  // not reached yet: its start values are read when it is
    // Clamping to the span lets a step that overshoots the child still land it exactly on its end.
    rel = std::min(rel, span);
    // A child already at this position is left alone, so a finished one gets no more updates.
    // Testing captured lets a zero-length child run its first time.
    if (ch->captured && ch->position == rel) return;
  } else {
    // Going backward, a child that never started has no start values to return to.
    if (!ch->captured) return;
    rel = std::max(rel, 0.0);
    if (ch->position == rel) return;
  }
  GotoPosition(*ch, rel, silent);
}

void TweenSystem::RewindChildren(TweenCore& s) {
  // Last to first, so that when several children move the same value, the start value of the
  // earliest is written last and stands.
  for (size_t k = s.items.size(); k-- > 0;) {
    SequenceItem& it = s.items[k];
    TweenCore* ch = it.slot == NO_SLOT ? nullptr : Resolve(it.slot, it.serial);
    if (!ch || !ch->captured) continue;
    if (ch->kind == TweenKind::Sequence) {
      RewindChildren(*ch);
    } else if (!detail::ApplyValue(*ch, 0.0f, 0.0f)) {
      KillSilently(*ch);
      continue;
    }
    // captured and started stay set: the next loop reuses the start values already read, and
    // OnStart does not fire again.
    ch->position = 0;
    ch->completedLoops = 0;
    ch->completed = false;
    ch->loopStartPending = true;
  }
}

}  // namespace engine
