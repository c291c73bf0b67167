// The routine scheduler: starting, resuming and stopping routines, and what they wait for.
#include "engine/core/runtime.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace engine {

// Takes over the coroutine and runs it at once, up to its first wait, before returning. The handle
// may thus name a routine that has already ended.
RoutineHandle Runtime::StartRoutine(Behaviour* host, Routine r) {
  auto h = r.Release();
  if (!h) return {};
  if (!host || !host->gameObject() || !host->gameObject()->activeInHierarchy()) {
    Log::Warning("Routine couldn't be started because the game object '" +
                 (host && host->gameObject() ? host->gameObject()->name : std::string("?")) + "' is inactive");
    // Release handed the frame to this function, so a refused routine must be destroyed here.
    h.destroy();
    return {};
  }
  auto rec = std::make_unique<RoutineRecord>();
  rec->h = h;
  rec->host = host;
  rec->hostHandle = host->GetHandle();
  rec->id = nextRoutineId_++;
  // On wrap-around 0 is skipped, and the flag sends FindRecord to a full scan, as ids no longer
  // rise along the list.
  if (nextRoutineId_ == 0) {
    nextRoutineId_ = 1;
    routineIdsWrapped_ = true;
  }
  // Counted before the first resume, because a routine that ends straight away lowers the count
  // again: 0, 1, 0.
  ++host->liveRoutines_;
  // The routine may start others while it runs and so make the list grow. The record itself is on
  // the heap and doesn't move.
  RoutineRecord* raw = rec.get();
  routines_.push_back(std::move(rec));
  RoutineHandle handle{raw->id};
  ResumeRecord(raw);
  return handle;
}

Runtime::RoutineRecord* Runtime::FindRecord(uint32_t id) const {
  // Records are appended as ids are handed out and the list keeps its order, so the ids
  // rise along it, until the counter wraps.
  if (!routineIdsWrapped_) {
    // With ids 3, 5, 9 a search for 6 lands on 9 and fails the id compare. Finished records stay
    // listed with a null h until the next sweep, hence that check too.
    auto it = std::lower_bound(routines_.begin(), routines_.end(), id,
                               [](const std::unique_ptr<RoutineRecord>& r, uint32_t v) { return r->id < v; });
    return it != routines_.end() && (*it)->id == id && (*it)->h ? it->get() : nullptr;
  }
  for (auto& r : routines_)
    if (r->id == id && r->h) return r.get();
  return nullptr;
}

void Runtime::MarkStopped(RoutineRecord* r) {
  // A routine stopped while running comes here twice, from the stop and again after it suspends.
  // The host's count must drop only once.
  if (r->stopped) return;
  r->stopped = true;
  // A host that is gone stopped all its routines as it went, so it is never counted here.
  if (Resolve(r->hostHandle) == r->host) --r->host->liveRoutines_;
}

void Runtime::FinishRecord(RoutineRecord* r) {
  // A coroutine frame can't be destroyed while its body is executing. The stopped mark makes
  // ResumeRecord call back here once control has returned.
  if (r->running) {
    MarkStopped(r);  // destroyed when it next suspends
    return;
  }
  if (r->h) {
    r->h.destroy();
    r->h = {};
  }
  MarkStopped(r);
}

void Runtime::ResumeRecord(RoutineRecord* r) {
  // Resumes nest when a routine starts another, so the outer one is put back afterwards. Awaiting
  // a Routine relies on this to find its host.
  RoutineRecord* prev = currentRoutine_;
  currentRoutine_ = r;
  r->running = true;
  r->h.promise().wait = WaitKind::None;
  r->h.resume();
  r->running = false;
  currentRoutine_ = prev;
  // The frame still exists here even if the routine stopped itself, since FinishRecord leaves a
  // running one alone.
  auto& p = r->h.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in routine: ") + e.what());
    } catch (...) {
      Log::Error("Exception in routine");
    }
    FinishRecord(r);
    return;
  }
  if (r->h.done() || r->stopped) FinishRecord(r);
}

void Runtime::StopRoutine(RoutineHandle h) {
  if (!h) return;
  if (RoutineRecord* r = FindRecord(h.id)) FinishRecord(r);
}

void Runtime::StopAllRoutines(Behaviour* host) {
  // Called on every disable and destroy: most behaviours host no routine at all.
  if (host && host->liveRoutines_ <= 0) return;
  // Goes by index because destroying a frame runs the destructors of its locals, which could start
  // routines and move the list.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineRecord* r = routines_[i].get();
    if (r->host == host && r->h && !r->stopped) FinishRecord(r);
  }
}

bool Runtime::IsRoutineRunning(RoutineHandle h) const {
  RoutineRecord* r = h ? FindRecord(h.id) : nullptr;
  // A routine stopped from within its own body keeps its frame until it suspends, but already
  // counts as not running.
  return r && !r->stopped;
}

int Runtime::RoutineCount() const {
  int n = 0;
  for (auto& r : routines_) n += (r->h && !r->stopped);
  return n;
}

// Step calls this twice a frame: after Update with false, and after Render with true. Only
// end-of-frame waits become ready in the second pass.
void Runtime::ResumeRoutines(bool endOfFrame) {
  inEndOfFramePass_ = endOfFrame;
  // Routines started during this pass land past n. They have already run to their first wait, so
  // they are first looked at in the next pass.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineRecord* r = routines_[i].get();
    if (!r->h || r->stopped || r->running) continue;
    if (!Resolve(r->hostHandle)) {
      FinishRecord(r);
      continue;
    }
    auto& p = r->h.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::None: ready = !endOfFrame; break;
      // Timed waits last at least until the next frame, even when zero long.
      case WaitKind::Seconds: ready = !endOfFrame && frameCount > p.frame && time + 1e-9 >= p.resumeAt; break;
      case WaitKind::Realtime:
        // The 1e-9 absorbs rounding in the summed clock, so a wait due now doesn't slip by a
        // frame.
        ready = !endOfFrame && frameCount > p.frame && unscaledTime + 1e-9 >= p.resumeAt;
        break;
      case WaitKind::Frame: ready = !endOfFrame && frameCount > p.frame; break;
      // Armed during Update of frame 10, the wait ends in the end pass of frame 10; armed in that
      // end pass itself, it ends in frame 11.
      case WaitKind::EndOfFrame: ready = endOfFrame && (!p.armedInEndPass || frameCount > p.frame); break;
      case WaitKind::Until:
      case WaitKind::While:
        if (endOfFrame) break;
        try {
          // Without a condition both kinds go straight on.
          bool holds = p.predicate ? p.predicate() : p.wait == WaitKind::Until;
          ready = p.wait == WaitKind::Until ? holds : !holds;
        } catch (const std::exception& e) {
          // A throwing condition ends its routine, as an exception inside the routine would.
          Log::Error(std::string("Exception in routine wait condition: ") + e.what());
          FinishRecord(r);
          continue;
        } catch (...) {
          Log::Error("Exception in routine wait condition");
          FinishRecord(r);
          continue;
        }
        break;
      // An ended, stopped or unknown child counts as finished. A child started by its parent sits
      // later in the list, so when it ends in this pass the parent goes on in the next frame.
      case WaitKind::Routine: ready = !endOfFrame && !IsRoutineRunning(p.child); break;
    }
    if (ready) ResumeRecord(r);
  }
  inEndOfFramePass_ = false;
  // Drop finished records.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineRecord>& r) { return !r->h && !r->running; }),
                  routines_.end());
}

namespace detail {
Routine RoutinePromise::get_return_object() {
  return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}
std::suspend_always RoutinePromise::await_transform(const WaitForSeconds& w) {
  wait = WaitKind::Seconds;
  // Measured on the scaled clock, so a time scale of 0 holds this wait; the realtime one below
  // goes on.
  resumeAt = Runtime::Current()->time + w.seconds;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(const WaitForSecondsRealtime& w) {
  wait = WaitKind::Realtime;
  resumeAt = Runtime::Current()->unscaledTime + w.seconds;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitForEndOfFrame) {
  wait = WaitKind::EndOfFrame;
  frame = Runtime::Current()->frameCount;
  armedInEndPass = Runtime::Current()->inEndOfFramePass_;
  return {};
}
std::suspend_always RoutinePromise::await_transform(NextFrame) {
  wait = WaitKind::Frame;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  predicate = std::move(w.predicate);
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitWhile w) {
  wait = WaitKind::While;
  predicate = std::move(w.predicate);
  return {};
}
std::suspend_always RoutinePromise::await_transform(RoutineHandle h) {
  wait = WaitKind::Routine;
  child = h;
  return {};
}
std::suspend_always RoutinePromise::await_transform(Routine&& r) {
  auto* rt = Runtime::Current();
  // The child gets its parent's host, so StopAllRoutines ends both, while stopping only the parent
  // leaves the child running.
  Behaviour* host = rt->currentRoutine_ ? rt->currentRoutine_->host : nullptr;
  wait = WaitKind::Routine;
  // The child runs to its first wait before the parent suspends. If it can't be started, the empty
  // handle lets the parent go on in the next ordinary pass.
  child = host ? rt->StartRoutine(host, std::move(r)) : RoutineHandle{};
  return {};
}
}  // namespace detail

}  // namespace engine
