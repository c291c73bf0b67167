/*
 * Runs tweens out of a pool of reusable records, with one system per engine runtime. Each frame
 * AfterRoutines steps the top-level tweens: Advance handles pause, time scale and delay, then
 * GotoPosition turns seconds played into a loop index and an eased fraction, writes the value or
 * plays the sequence, and fires callbacks. Complete and Goto move a tween through the same
 * GotoPosition. A kill only marks the record and queues it in dead_; Compact recycles it once no
 * pass is running, so references held during the pass stay valid. Callbacks may kill the tween
 * that runs them, so alive is tested again after them.
 */
#include "engine/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"

namespace engine {

using detail::NO_SLOT;
using detail::SequenceItem;
using detail::TweenCore;
using detail::TweenKind;

namespace {

// Float time steps rarely add up to the exact duration; this much short still counts as the end.
constexpr double END_EPSILON = 1e-5;
// Limits OnStepComplete calls per move: a step crossing 1000 tiny loops fires it 100 times, while
// completedLoops still counts them all.
constexpr int MAX_STEP_CALLBACKS = 100;
constexpr size_t KEPT_TWEENS = 128;

uint32_t g_nextSerial = 0;

uint32_t NextSerial() {
  // Serial 0 marks a free record, so the counter steps over it when it wraps around.
  if (++g_nextSerial == 0) ++g_nextSerial;
  return g_nextSerial;
}

std::vector<std::unique_ptr<TweenSystem>>& Instances() {
  static std::vector<std::unique_ptr<TweenSystem>> all;
  return all;
}

// Runs a callback stored in a record. The callback is moved out while it runs so that it
// may replace itself (or the record's other callbacks) without destroying running code.
void Call(std::function<void()>& slot) {
  if (!slot) return;
  std::function<void()> f = std::move(slot);
  // An emptied slot also makes a nested Call on it return at once, so a callback that triggers its
  // own event does not recurse.
  slot = nullptr;
  f();
  if (!slot) slot = std::move(f);
}

double FullDuration(const TweenCore& c) {
  // Infinity lets GotoPosition clamp without an upper bound and keeps its end test from ever
  // succeeding.
  if (c.loops < 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(c.duration) * c.loops;
}

bool IsPunch(TweenKind k) {
  return k == TweenKind::PunchPosition || k == TweenKind::PunchScale || k == TweenKind::PunchRotation;
}

}  // namespace

// ---- instances ----

TweenSystem::TweenSystem(Runtime* rt) : runtime_(rt) {
  // The lists of records sized once for a level's worth of tweens, so that their count rising
  // in play (a teleport, an ambush, prints in a puddle) does not regrow them.
  pool_.reserve(KEPT_TWEENS);
  free_.reserve(KEPT_TWEENS);
  active_.reserve(KEPT_TWEENS);
  dead_.reserve(KEPT_TWEENS);
  // The handler does nothing; the subscription is kept because its Active() tells later whether
  // the runtime still exists.
  runtimeAlive_ = rt->sceneUnloadedEvent.Subscribe([](Scene*) {});
  rt->AddSystem(this);
}

TweenSystem::~TweenSystem() {
  // Once the runtime is gone runtime_ dangles, so it may only be used while the subscription is
  // active.
  if (runtimeAlive_.Active()) runtime_->RemoveSystem(this);
}

// Unlike Get, this never creates a system, so it returns null until the current runtime has had
// one made.
TweenSystem* TweenSystem::Find() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  for (auto& s : Instances())
    if (s->runtime_ == rt && s->runtimeAlive_.Active()) return s.get();
  return nullptr;
}

TweenSystem* TweenSystem::Get() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    Log::Error("Tweens: no engine runtime exists; the tween is not created");
    return nullptr;
  }
  // A runtime that is gone may have left its system behind (and a new runtime may even sit
  // at the same address): drop those without touching them.
  auto& all = Instances();
  std::erase_if(all, [](const std::unique_ptr<TweenSystem>& s) { return !s->runtimeAlive_.Active(); });
  if (TweenSystem* s = Find()) return s;
  all.push_back(std::unique_ptr<TweenSystem>(new TweenSystem(rt)));
  return all.back().get();
}

// Counts living records in the whole pool, which includes paused tweens, nested ones and completed
// ones that were not killed.
int TweenSystem::ActiveCount() const {
  int n = 0;
  for (auto& c : pool_) n += c->alive;
  return n;
}

// ---- records ----

TweenCore* TweenSystem::Create(TweenKind kind) {
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(pool_.size());
    // Each record is allocated on its own, so references to it survive the pool growing while a
    // callback creates tweens.
    pool_.push_back(std::make_unique<TweenCore>());
  }
  TweenCore& c = *pool_[slot];
  c.slot = slot;
  c.serial = NextSerial();
  c.kind = kind;
  c.alive = true;
  // Sequences start out linear so that their timeline runs at an even pace; the record's default
  // ease would bend the timing of all nested items.
  if (kind == TweenKind::Sequence || kind == TweenKind::Callback) c.ease = Ease::Linear;
  active_.push_back(slot);
  return &c;
}

// A killed record stops resolving at once, before it is recycled, and a reused slot fails the
// serial test, so old handles cannot reach the new tween.
TweenCore* TweenSystem::Resolve(uint32_t slot, uint32_t serial) const {
  if (serial == 0 || slot >= pool_.size()) return nullptr;
  TweenCore* c = pool_[slot].get();
  return c->alive && c->serial == serial ? c : nullptr;
}

void TweenSystem::Recycle(TweenCore& c) {
  // Keep the vectors' storage so a recycled record builds its next path or sequence in place.
  auto waypoints = std::move(c.waypoints);
  auto points = std::move(c.pathPoints);
  auto lengths = std::move(c.pathLengths);
  auto items = std::move(c.items);
  waypoints.clear();
  points.clear();
  lengths.clear();
  items.clear();
  uint32_t slot = c.slot;
  // Resets every field, which sets the serial to 0 and releases the callbacks with whatever they
  // captured.
  c = TweenCore{};
  c.slot = slot;
  c.waypoints = std::move(waypoints);
  c.pathPoints = std::move(points);
  c.pathLengths = std::move(lengths);
  c.items = std::move(items);
}

void TweenSystem::Compact() {
  // AfterRoutines walks active_ by index and holds record references, so cleaning up waits until
  // the pass is over.
  if (busy_ > 0) return;
  std::erase_if(active_, [&](uint32_t i) {
    const TweenCore& c = *pool_[i];
    return !c.alive || c.parentSlot != NO_SLOT;
  });
  for (uint32_t slot : dead_) {
    TweenCore& c = *pool_[slot];
    // Skips a record already recycled: a slot entering free_ twice would be handed to two tweens.
    if (c.alive || c.serial == 0) continue;
    Recycle(c);
    free_.push_back(slot);
  }
  dead_.clear();
}

bool TweenSystem::LinkGone(const TweenCore& c) { return c.hasLink && Object::Resolve(c.link) == nullptr; }

// ---- frame ----

void TweenSystem::AfterRoutines() {
  Compact();
  const float dt = Time::deltaTime();
  const float udt = Time::unscaledDeltaTime();
  ++busy_;
  // Tweens created by callbacks during this pass are appended past `n` and wait a frame.
  const size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenCore& c = *pool_[active_[i]];
    // A callback earlier in this pass may have killed this tween or nested it in a sequence.
    if (!c.alive || c.parentSlot != NO_SLOT) continue;
    Advance(c, c.unscaled ? udt : dt);
  }
  --busy_;
  Compact();
}

void TweenSystem::Advance(TweenCore& c, float dt) {
  if (!c.playing || c.completed) return;
  if (LinkGone(c)) {
    KillSilently(c);
    return;
  }
  dt *= c.timeScale;
  // Rejects zero, negative and NaN steps, so a tween with a time scale of 0 gets no updates
  // either.
  if (!(dt > 0.0f)) return;
  if (c.delayLeft > 0.0f) {
    c.delayLeft -= dt;
    if (c.delayLeft > 0.0f) return;
    // With 0.1 seconds of delay left and a step of 0.25, delayLeft becomes -0.15 and the tween
    // plays for 0.15.
    dt = -c.delayLeft;  // the rest of the step already counts
    c.delayLeft = 0.0f;
  }
  GotoPosition(c, c.position + dt, false);
}

// Moves a tween to `pos` seconds of play, delay excluded. Returns false when the tween is dead
// afterwards, so the caller must stop using it.
bool TweenSystem::GotoPosition(TweenCore& c, double pos, bool silent) {
  if (!c.alive) return false;
  if (LinkGone(c)) {
    KillSilently(c);
    return false;
  }
  // Start values are read at the first move, after the delay, so changes made to the target while
  // waiting are picked up.
  if (!c.captured) {
    c.captured = true;
    if (!detail::CaptureStart(c)) {
      KillSilently(c);
      return false;
    }
  }
  if (!c.started) {
    c.started = true;
    if (!silent) {
      Call(c.onStart);
      if (!c.alive) return false;
    }
  }
  // Read only after the capture, since a speed based duration is not in seconds until the tween
  // has started.
  const double full = FullDuration(c);
  pos = std::clamp(pos, 0.0, full);
  if (pos >= full - END_EPSILON) pos = full;
  const int loopsBefore = c.completedLoops;

  if (c.kind == TweenKind::Sequence) {
    SequenceGoto(c, pos, silent);
    if (!c.alive) return false;
  } else {
    c.position = pos;
    double loopIdx;
    float t;
    if (c.duration <= 0.0f) {
      loopIdx = c.loops < 0 ? 0 : c.loops - 1;
      t = 1.0f;
      c.completedLoops = c.loops < 0 ? 0 : c.loops;
    } else if (pos >= full) {
      // At the very end the division would give a loop that does not exist: position 6 with
      // duration 2 and 3 loops is loop 3 at 0. The last loop, index 2, at 1 is used instead.
      loopIdx = c.loops - 1;
      t = 1.0f;
      c.completedLoops = c.loops;
    } else {
      // Position 5 with a duration of 2 gives loop 2 and t = 0.5.
      loopIdx = std::floor(pos / c.duration);
      t = static_cast<float>((pos - loopIdx * c.duration) / c.duration);
      // Limited before the cast, because converting a double beyond the range of int is undefined.
      c.completedLoops = static_cast<int>(std::min(loopIdx, 2.0e9));
    }
    const bool backward = c.loopType == LoopType::Yoyo && std::fmod(loopIdx, 2.0) >= 1.0;
    const float tt = backward ? 1.0f - t : t;
    // Punch kinds take the raw fraction; the ease is not applied to them.
    const float u = IsPunch(c.kind) ? tt : Evaluate(c.ease, tt, c.overshoot);
    const float offset = c.loopType == LoopType::Incremental ? static_cast<float>(loopIdx) : 0.0f;
    if (!detail::ApplyValue(c, u, offset)) {
      KillSilently(c);
      return false;
    }
  }

  const bool reachedEnd = c.loops > 0 && c.position >= full;
  // A silent move fires nothing and never sets completed, but it clears the flag when the tween is
  // no longer at its end.
  if (silent) {
    if (!reachedEnd) c.completed = false;
    return true;
  }
  Call(c.onUpdate);
  if (!c.alive) return false;
  // Going from 3 to 5 completed loops fires twice. The count is read again each time, so a
  // callback that rewinds the tween ends the loop.
  for (int k = loopsBefore, fired = 0; k < c.completedLoops && fired < MAX_STEP_CALLBACKS; ++k, ++fired) {
    Call(c.onStepComplete);
    if (!c.alive) return false;
  }
  if (reachedEnd && !c.completed) {
    // Set before the callback so that a Complete call from inside it returns at once.
    c.completed = true;
    const uint32_t resets = c.resetCount;
    Call(c.onComplete);
    if (!c.alive) return false;
    if (c.resetCount != resets) return true;  // restarted from its own callback
    // Nested tweens stay alive after completing because their sequence may rewind and replay them;
    // they die with it.
    if (c.autoKill && c.parentSlot == NO_SLOT) {
      Kill(c, false);
      return false;
    }
  } else if (!reachedEnd) {
    c.completed = false;
  }
  return true;
}

// ---- control ----

void TweenSystem::Kill(TweenCore& c, bool complete) {
  if (!c.alive) return;
  if (LinkGone(c)) {
    KillSilently(c);
    return;
  }
  if (complete && !c.completed) {
    const bool autoKill = c.autoKill;
    c.autoKill = false;  // this call does the kill, once
    Complete(c);
    if (!c.alive) return;
    c.autoKill = autoKill;
  }
  // Marked dead before the children and OnKill are handled, so a Kill from inside that callback
  // returns at once and the record is queued once.
  c.alive = false;
  c.playing = false;
  dead_.push_back(c.slot);
  if (c.kind == TweenKind::Sequence)
    for (SequenceItem& it : c.items)
      if (TweenCore* ch = Resolve(it.slot, it.serial)) Kill(*ch, false);
  Call(c.onKill);
}

// Ends a tween whose linked object is gone or whose values cannot be read or written; neither it
// nor its children fire OnKill.
void TweenSystem::KillSilently(TweenCore& c) {
  if (!c.alive) return;
  c.alive = false;
  c.playing = false;
  dead_.push_back(c.slot);
  if (c.kind == TweenKind::Sequence)
    for (SequenceItem& it : c.items)
      if (TweenCore* ch = Resolve(it.slot, it.serial)) KillSilently(*ch);
}

void TweenSystem::Complete(TweenCore& c) {
  if (!c.alive || c.completed) return;
  c.delayLeft = 0.0f;
  if (c.loops < 0) {
    // Endless: finish the loop under way and stop there.
    const int endless = c.loops;
    // With 4 loops done and a duration of 2, loops becomes 5 for this call and the tween ends at
    // 10 seconds. The endless setting is put back afterwards so that a later Restart loops forever
    // again.
    c.loops = c.completedLoops + 1;
    GotoPosition(c, FullDuration(c), false);
    if (c.alive) c.loops = endless;
    return;
  }
  GotoPosition(c, FullDuration(c), false);
}

// Puts the start values back and leaves the tween paused with its full delay to wait. Nested
// tweens are refused because their time belongs to the sequence. captured stays set, so the
// original start values are used again.
void TweenSystem::Rewind(TweenCore& c) {
  if (!c.alive || c.parentSlot != NO_SLOT) return;
  if (c.captured) {
    if (c.kind == TweenKind::Sequence) {
      RewindChildren(c);
    } else {
      c.position = 0;
      if (!detail::ApplyValue(c, 0.0f, 0.0f)) {
        KillSilently(c);
        return;
      }
    }
  }
  c.position = 0;
  c.completedLoops = 0;
  c.completed = false;
  c.playing = false;
  c.delayLeft = c.delay;
  c.loopStartPending = true;
  // Lets GotoPosition notice that OnComplete rewound or restarted the tween, and skip the
  // automatic kill.
  ++c.resetCount;
  Call(c.onRewind);
}

void TweenSystem::Restart(TweenCore& c, bool includeDelay) {
  if (!c.alive || c.parentSlot != NO_SLOT) return;
  Rewind(c);
  // OnRewind may have killed the tween.
  if (!c.alive) return;
  if (!includeDelay) c.delayLeft = 0.0f;
  c.playing = true;
}

void TweenSystem::Goto(TweenCore& c, float to, bool andPlay) {
  if (!c.alive || c.parentSlot != NO_SLOT) return;
  c.delayLeft = 0.0f;
  const double pos = std::max(0.0f, to);
  // Cleared before the move so that callbacks fired during it already see the tween as unfinished.
  if (c.kind != TweenKind::Sequence && pos < c.position) c.completed = false;
  if (GotoPosition(c, pos, false)) c.playing = andPlay && !c.completed;
}

void TweenSystem::From(TweenCore& c, bool relative) {
  if (!c.alive) return;
  switch (c.kind) {
    case TweenKind::Float: case TweenKind::Int: case TweenKind::Vector2: case TweenKind::Vector3:
    case TweenKind::Color: case TweenKind::Position: case TweenKind::LocalPosition: case TweenKind::Scale:
      break;
    default:
      Log::Warning("Tween.From: only value, move and scale tweens can play from a value; ignored");
      return;
  }
  if (c.captured) {
    Log::Warning("Tween.From: the tween has already started; ignored");
    return;
  }
  // Read the current value as the end, then jump to the given value at once.
  const bool rel = c.relative;
  // Applies the caller's choice during the capture only: with a current value of 2 and a given 5,
  // a relative From plays from 7 to 2, a plain one from 5 to 2.
  c.relative = relative;
  // Stops GotoPosition from capturing again, which would overwrite the swapped values.
  c.captured = true;
  if (!detail::CaptureStart(c)) {
    KillSilently(c);
    return;
  }
  c.relative = rel;
  std::swap(c.vStart, c.vEnd);
  std::swap(c.cStart, c.cEnd);
  // Written right away, so the target shows the given value even while a delay is still running.
  if (!detail::ApplyValue(c, 0.0f, 0.0f)) KillSilently(c);
}

}  // namespace engine
