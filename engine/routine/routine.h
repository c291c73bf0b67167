#pragma once
// Routines: C++20 coroutines hosted by a Behaviour and resumed by the runtime between frames.
//
//   Routine Blink(Light* l) {
//     while (true) { l->set_enabled(!l->enabled()); co_await WaitForSeconds{0.5f}; }
//   }
//   RoutineHandle h = behaviour->StartRoutine(Blink(light));
//
// A routine runs at once up to its first wait. It stops when its host object is
// deactivated or destroyed, by StopRoutine / StopAllRoutines, or when it returns.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitForSeconds {
  float seconds = 0;  ///< game time (scaled) [Limit: >= 0]
};
struct WaitForSecondsRealtime {
  float seconds = 0;  ///< unscaled time [Limit: >= 0]
};
struct WaitForEndOfFrame {};
/// One frame: resumes in the next frame's routine pass.
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

struct RoutineHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : uint8_t { None, Seconds, Realtime, Frame, EndOfFrame, Until, While, Routine };

class Routine;

namespace detail {
struct RoutinePromise {
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;
  uint64_t frame = 0;
  bool armedInEndPass = false;
  std::function<bool()> predicate;
  RoutineHandle child;
  std::exception_ptr error;

  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }

  std::suspend_always await_transform(const WaitForSeconds& w);
  std::suspend_always await_transform(const WaitForSecondsRealtime& w);
  std::suspend_always await_transform(WaitForEndOfFrame);
  std::suspend_always await_transform(NextFrame);
  std::suspend_always await_transform(WaitUntil w);
  std::suspend_always await_transform(WaitWhile w);
  std::suspend_always await_transform(RoutineHandle h);
  std::suspend_always await_transform(Routine&& r);
};
}  // namespace detail

/// The return type of a routine function.
class Routine {
 public:
  using promise_type = detail::RoutinePromise;
  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
  bool Valid() const { return static_cast<bool>(h_); }

 private:
  std::coroutine_handle<promise_type> h_;
};

}  // namespace engine
