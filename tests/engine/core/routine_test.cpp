// Routines: waits, nesting, stopping, host lifetime and errors.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::AddProbe;
using coretest::Journal;
using coretest::Probe;

namespace {

// One frame at 60 per second. Thirty of these steps add up to 0.5 s and sixty to 1 s, which is
// where the frame numbers in the timing cases come from.
constexpr float FRAME = 1.0f / 60;

class Routines : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
  Probe* host = nullptr;
  void SetUp() override {
    // AddProbe holds Awake back until label and journal are set, so "h.Awake" and "h.OnEnable"
    // land in the journal here and have to be cleared before a test starts. Start has not run yet;
    // it comes with the first Step of each test.
    host = AddProbe(GameObject::Create("host"), j, "h");
    host->journal = nullptr;  // tests switch the journal on where they check lifecycle order
    j.Clear();
  }
};

// Routine bodies are free functions: their parameters are copied into the routine.
Routine Steps(Journal* j, int n) {
  for (int i = 0; i < n; ++i) {
    // The first entry is written inside StartRoutine and each later one in a Step. "done" needs
    // one more resume after the last step, so n = 3 takes three frames to finish and n = 1 takes
    // one.
    j->Add("step" + std::to_string(i));
    co_await NextFrame{};
  }
  j->Add("done");
}

Routine WaitThen(Journal* j, float seconds, bool realtime) {
  j->Add("begin");
  // The two waits are different types, so they need separate co_await statements and cannot be
  // picked with a conditional expression.
  if (realtime)
    co_await WaitForSecondsRealtime{seconds};
  else
    co_await WaitForSeconds{seconds};
  // Writing the frame number on resume lets a test check the exact frame in which the wait ended,
  // not just that it ended.
  j->Add("end@" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, RunAtOnceUpToTheFirstWaitThenOncePerFrame) {
  auto h = host->StartRoutine(Steps(&j, 3));
  EXPECT_TRUE(h);
  EXPECT_EQ(j.Join(), "step0");
  EXPECT_TRUE(rt.IsRoutineRunning(h));
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "step0 step1");
  rt.Step(FRAME);
  rt.Step(FRAME);
  // The third Step resumes after the wait that followed step2, leaves the loop and runs to the
  // end. The handle stops counting as running in that same frame.
  EXPECT_EQ(j.Join(), "step0 step1 step2 done");
  EXPECT_FALSE(rt.IsRoutineRunning(h));
  rt.Step(FRAME);
  EXPECT_EQ(rt.RoutineCount(), 0);
}

TEST_F(Routines, TimedWaitsUseTheirClock) {
  struct Case {
    const char* name;
    bool realtime;
    float scale;
    uint64_t endFrame;  // 60 fps, 0.5 s wait
  };
  // At half speed a frame adds 1/120 s of game time, so 0.5 s takes 60 frames instead of 30.
  // Realtime waits ignore the scale, so they still end at frame 30 even with a scale of 0.
  const Case cases[] = {{"game time", false, 1, 30}, {"game time at half speed", false, 0.5f, 60},
                        {"real time at half speed", true, 0.5f, 30}, {"real time while paused", true, 0, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A runtime per case starts the frame count afresh, so endFrame can be compared directly. The
    // local journal is destroyed before this runtime, the reverse of the fixture's order; that
    // works because the probe's own journal pointer stays null and teardown writes nothing to it.
    Runtime local;
    Journal lj;
    auto* p = GameObject::Create("h")->AddComponent<Probe>();
    Time::set_timeScale(c.scale);
    p->StartRoutine(WaitThen(&lj, 0.5f, c.realtime));
    // 100 frames leave room beyond the slowest case, which ends at 60, so a wait that ends late
    // shows up as a wrong frame number rather than as a missing entry.
    for (int i = 0; i < 100; ++i) local.Step(FRAME);
    EXPECT_EQ(lj.Join(), "begin end@" + std::to_string(c.endFrame));
  }
  // Game-time waits never finish while the game is paused.
  Time::set_timeScale(0);
  host->StartRoutine(WaitThen(&j, 0.1f, false));
  rt.Run(2.0f, FRAME);
  EXPECT_EQ(j.Join(), "begin");
}

TEST_F(Routines, ZeroSecondWaitStillYieldsAFrame) {
  // Starting from inside Update puts the wait in the middle of frame 1. A zero wait must not be
  // treated as already over by a routine pass later in that frame, so the end is expected in frame
  // 2.
  host->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    self.StartRoutine(WaitThen(&j, 0.0f, false));
  };
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "begin");
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "begin end@2");
}

Routine EndOfFrame(Journal* j) {
  j->Add("before");
  // Requested during Update, this is met in the same frame, once LateUpdate has run.
  co_await WaitForEndOfFrame{};
  j->Add("eof" + std::to_string(Time::frameCount()));
  co_await WaitForEndOfFrame{};  // asked during the end-of-frame pass: the next frame's
  j->Add("eof" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  host->journal = &j;
  host->label = "h";
  host->onUpdate = [&](Probe& self) {
    self.onUpdate = nullptr;
    self.StartRoutine(EndOfFrame(&j));
  };
  // Steps of 1 ms are short enough that no FixedUpdate entry appears between the ones the test
  // compares.
  rt.Step(0.001f);
  rt.Step(0.001f);
  // h.Start shows up because this is the host's first frame. "before" sits between Update and
  // LateUpdate since the routine runs at once inside the hook, and the second wait moves on to
  // frame 2 instead of finishing twice in frame 1.
  EXPECT_EQ(j.Join(), "h.Start h.Update before h.LateUpdate eof1 h.Update h.LateUpdate eof2");
}

// The flag is passed by pointer because the test changes it after the routine has started; a
// copied bool would keep its first value for good.
Routine Until(Journal* j, const bool* flag, bool untilTrue) {
  if (untilTrue)
    co_await WaitUntil{[flag] { return *flag; }};
  else
    co_await WaitWhile{[flag] { return *flag; }};
  j->Add("passed@" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, WaitUntilAndWaitWhile) {
  // Both start on the value that keeps their routine waiting: WaitUntil holds while its condition
  // is false, WaitWhile while it is true. Flipping both after two frames lets both pass in frame
  // 3.
  bool flagA = false, flagB = true;
  host->StartRoutine(Until(&j, &flagA, true));
  host->StartRoutine(Until(&j, &flagB, false));
  rt.Step(FRAME);
  rt.Step(FRAME);
  EXPECT_TRUE(j.lines.empty());
  flagA = true;
  flagB = false;
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "passed@3 passed@3");
}

Routine Child(Journal* j, int frames) {
  j->Add("child start");
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  j->Add("child end");
}

Routine ParentNested(Journal* j) {
  j->Add("parent start");
  // Awaiting a Routine directly runs the child at once up to its first wait, so both start lines
  // are in the journal before any Step. The parent goes on only after the child has ended.
  co_await Child(j, 2);
  j->Add("parent after child");
}

Routine ParentOnHandle(Journal* j, RoutineHandle child) {
  co_await child;
  j->Add("parent after handle");
}

TEST_F(Routines, AwaitingANestedRoutineOrAHandle) {
  host->StartRoutine(ParentNested(&j));
  EXPECT_EQ(j.Join(), "parent start child start");
  // The child needs two frames. Four are stepped, so the test fixes the order of the entries but
  // not the exact frame in which the parent resumes.
  for (int i = 0; i < 4; ++i) rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "parent start child start child end parent after child");
  j.Clear();
  // With 100 frames to go the child cannot end by itself here. What releases the parent is the
  // stop, which counts as an end for whoever awaits the handle; "child end" is never written.
  auto child = host->StartRoutine(Child(&j, 100));
  host->StartRoutine(ParentOnHandle(&j, child));
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "child start");
  host->StopRoutine(child);
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "child start parent after handle");
  // Awaiting an empty or finished handle goes straight on at the next pass.
  j.Clear();
  host->StartRoutine(ParentOnHandle(&j, RoutineHandle{}));
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "parent after handle");
}

Routine Forever(Journal* j, const char* tag) {
  // It has no end of its own, so it runs until it is stopped or its host is deactivated or
  // destroyed. That makes its tag a count of the passes it was given.
  while (true) {
    j->Add(tag);
    co_await NextFrame{};
  }
}

Routine StopsEverything(Journal* j, Behaviour* b) {
  j->Add("stopper");
  co_await NextFrame{};
  // The routine that makes this call is still executing, and a C++ coroutine may be destroyed only
  // while suspended. Its removal therefore has to wait for the next co_await.
  b->StopAllRoutines();
  j->Add("after stop");  // runs on to its next wait, then is dropped
  co_await NextFrame{};
  j->Add("never");
}

TEST_F(Routines, StoppingByHandleAndAll) {
  auto a = host->StartRoutine(Forever(&j, "a"));
  host->StartRoutine(Forever(&j, "b"));
  host->StopRoutine(a);
  host->StopRoutine(a);  // twice is harmless
  host->StopRoutine(RoutineHandle{});
  rt.Step(FRAME);
  // One "a" and one "b" come from the two starts and the second "b" from the Step; the stopped
  // routine adds nothing more.
  EXPECT_EQ(j.Join(), "a b b");
  host->StopAllRoutines();
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "a b b");
  // From inside a running routine: itself and its siblings stop.
  j.Clear();
  host->StartRoutine(Forever(&j, "x"));
  host->StartRoutine(StopsEverything(&j, host));
  for (int i = 0; i < 4; ++i) rt.Step(FRAME);
  // Both write on start. In the first Step x resumes before the stopper, as it was started first,
  // and then the stopper ends both, so the other three frames add nothing.
  EXPECT_EQ(j.Join(), "x stopper x after stop");
  EXPECT_EQ(rt.RoutineCount(), 0);
}

TEST_F(Routines, HostDeactivationStopsRoutinesButDisablingDoesNot) {
  host->set_enabled(false);
  host->StartRoutine(Forever(&j, "r"));
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "r r") << "a disabled behaviour still runs its routines";
  host->set_enabled(true);
  // Deactivating the object ends the routine for good: activating it again brings the behaviour
  // back but does not resume what was running.
  host->gameObject()->SetActive(false);
  rt.Step(FRAME);
  host->gameObject()->SetActive(true);
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "r r");
  EXPECT_EQ(rt.RoutineCount(), 0);
  // An inactive host cannot start one.
  LogCapture log;
  host->gameObject()->SetActive(false);
  // Calling Forever only creates the routine; its body begins inside StartRoutine. A refused start
  // thus leaves no "z" in the journal and returns an empty handle.
  EXPECT_FALSE(host->StartRoutine(Forever(&j, "z")));
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "inactive"));
  EXPECT_EQ(j.Join(), "r r");
}

TEST_F(Routines, HostDestructionStopsRoutines) {
  auto* other = GameObject::Create("other")->AddComponent<Probe>();
  other->StartRoutine(Forever(&j, "o"));
  Object::Destroy(other->gameObject());
  rt.Step(FRAME);  // destroyed at the end of this frame, after its pass
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "o o");
  auto* comp = GameObject::Create("c")->AddComponent<Probe>();
  comp->StartRoutine(Forever(&j, "c"));
  // This removes just the component and keeps its object, which shows that a routine belongs to
  // the behaviour that started it. It ends without a further pass, so "c" is written once.
  rt.DestroyImmediate(comp);
  rt.Step(FRAME);
  EXPECT_EQ(j.Join(), "o o c");
  EXPECT_EQ(rt.RoutineCount(), 0);
}

Routine Throws(Journal* j, int afterFrames) {
  j->Add("t");
  // With afterFrames at 0 the loop body never runs, yet the co_await still makes this a coroutine.
  // The exception then leaves the body during StartRoutine itself; with 2 it comes in the second
  // Step.
  for (int i = 0; i < afterFrames; ++i) co_await NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(Routines, ExceptionsAreLoggedNeverThrown) {
  LogCapture log;
  EXPECT_NO_THROW(host->StartRoutine(Throws(&j, 0)));
  EXPECT_NO_THROW(host->StartRoutine(Throws(&j, 2)));
  EXPECT_NO_THROW(host->StartRoutine(Forever(&j, "f")));
  bool flag = false;
  int calls = 0;
  // The lambda captures nothing and takes pointers as parameters, because parameters are copied
  // into the coroutine while captures live in the closure, a temporary that is gone after this
  // statement.
  host->StartRoutine([](Journal* jj, bool* f, int* n) -> Routine {
    co_await WaitUntil{[f, n] {
      ++*n;
      if (!*f) throw std::logic_error("bad predicate");
      return true;
    }};
    jj->Add("unreachable");
  }(&j, &flag, &calls));
  EXPECT_NO_THROW(for (int i = 0; i < 4; ++i) rt.Step(FRAME));
  // One error from each of the two Throws routines and one from the predicate.
  EXPECT_EQ(log.Count(LogSeverity::Error), 3);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "boom"));
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "bad predicate"));
  EXPECT_EQ(calls, 1) << "a failing wait stops its routine";
  // One entry from the start and four from the frames.
  EXPECT_EQ(j.Count("f"), 5) << "other routines go on";
  EXPECT_EQ(j.Count("unreachable"), 0);
}

// Routines ending every way there is, among many: each handle still answers for its own
// routine, and a host still stops what it has left when its object goes inactive.
TEST_F(Routines, HandlesAndHostsStayRightWhateverWayRoutinesEnd) {
  LogCapture log;
  auto* other = AddProbe(GameObject::Create("other"), j, "o");
  other->journal = nullptr;
  std::vector<std::pair<RoutineHandle, bool>> expected;  // handle, running after the frames
  // A routine that stops itself needs its own handle, which exists only once StartRoutine has
  // returned. Each handle gets its own heap slot so its address stays the same when the vector
  // grows.
  std::vector<std::unique_ptr<RoutineHandle>> selves;
  for (int i = 0; i < 30; ++i) {
    switch (i % 5) {
      case 0: expected.push_back({host->StartRoutine(Steps(&j, 1)), false}); break;  // ends by itself
      // i % 3 varies the moment of failure: i = 6 throws during the start, i = 1 one frame later
      // and i = 11 two frames later.
      case 1: expected.push_back({host->StartRoutine(Throws(&j, i % 3)), false}); break;
      case 2: {
        if (i % 10 == 2) {
          RoutineHandle h = host->StartRoutine(Forever(&j, "s"));
          host->StopRoutine(h);
          expected.push_back({h, false});
        } else {
          // Stops itself from inside while it runs.
          selves.push_back(std::make_unique<RoutineHandle>());
          RoutineHandle* self = selves.back().get();
          *self = host->StartRoutine([](Behaviour* b, RoutineHandle* me) -> Routine {
            // This wait lets StartRoutine return and fill *me before the next line reads it.
            co_await NextFrame{};
            b->StopRoutine(*me);
            co_await NextFrame{};
          }(host, self));
          expected.push_back({*self, false});
        }
        break;
      }
      case 3: expected.push_back({other->StartRoutine(Forever(&j, "o")), true}); break;
      case 4: expected.push_back({host->StartRoutine(Forever(&j, "keep")), true}); break;
    }
    // Stepping inside the loop mixes ages: new routines start while older ones are ending, so
    // entries are removed between others that must stay findable.
    rt.Step(FRAME);
  }
  // One that stops every routine of its host from inside, and is itself stopped by that.
  host->StartRoutine(Forever(&j, "keep-late"));
  auto other2 = other->StartRoutine(StopsEverything(&j, other));
  for (int i = 0; i < 4; ++i) rt.Step(FRAME);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Each turn of the loop above pushes exactly one entry, so index i here is the same i and i %
    // 5 gives back the case.
    bool running = expected[i].second && i % 5 != 3;  // the other host's ones were stopped by it
    EXPECT_EQ(rt.IsRoutineRunning(expected[i].first), running) << "routine " << i;
  }
  EXPECT_FALSE(rt.IsRoutineRunning(other2));
  EXPECT_EQ(rt.RoutineCount(), 7) << "six 'keep' and the late one";
  host->gameObject()->SetActive(false);
  // The count drops during SetActive, without waiting for a frame.
  EXPECT_EQ(rt.RoutineCount(), 0);
  j.Clear();
  rt.Step(FRAME);
  EXPECT_EQ(j.Count("keep"), 0);
  EXPECT_EQ(j.Count("keep-late"), 0);
  // A host with more routines that stopped themselves than routines left still stops those.
  auto* third = AddProbe(GameObject::Create("third"), j, "t");
  third->journal = nullptr;
  third->StartRoutine(Forever(&j, "last"));
  for (int i = 0; i < 3; ++i) {
    selves.push_back(std::make_unique<RoutineHandle>());
    RoutineHandle* self = selves.back().get();
    *self = third->StartRoutine([](Behaviour* b, RoutineHandle* me) -> Routine {
      co_await NextFrame{};
      b->StopRoutine(*me);
      co_await NextFrame{};
    }(third, self));
  }
  // In this frame the three stop themselves and are dropped at their next wait, which leaves one
  // live routine against three ended ones on the same host.
  rt.Step(FRAME);
  rt.Step(FRAME);
  EXPECT_EQ(rt.RoutineCount(), 1);
  third->gameObject()->SetActive(false);
  EXPECT_EQ(rt.RoutineCount(), 0);
}

TEST_F(Routines, EmptyRoutineIsRefused) {
  // A default-made Routine holds no coroutine, so there is nothing to run and the returned handle
  // is empty.
  EXPECT_FALSE(host->StartRoutine(Routine{}));
  EXPECT_EQ(rt.RoutineCount(), 0);
}

}  // namespace
