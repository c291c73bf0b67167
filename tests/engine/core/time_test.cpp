// Frame time, time scale, fixed steps and the order systems run in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/core/probe.h"

using namespace engine;
using coretest::AddProbe;
using coretest::Journal;
using coretest::Probe;

namespace {

// Steps the runtime by hand, so the frame lengths are exactly what a test passes in. The counter
// probe turns fixed updates into fixedSteps, which the tests set to zero or remember before the
// stretch they measure.
class TimeTest : public ::testing::Test {
 protected:
  Journal j;  // outlives the runtime, whose teardown still reports OnDisable/OnDestroy
  Runtime rt;
  int fixedSteps = 0;
  Probe* counter = nullptr;
  void SetUp() override {
    counter = AddProbe(GameObject::Create("counter"), j, "c");
    // With no journal the probe only runs its callbacks. The frame order test gives it j back when
    // it needs the c.* entries.
    counter->journal = nullptr;
    counter->onFixedUpdate = [this](Probe&) { ++fixedSteps; };
  }
};

TEST_F(TimeTest, ScaledAndUnscaledClocks) {
  rt.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
  Time::set_timeScale(0.5f);
  rt.Step(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  // Game time is 0.1 + 0.1 * 0.5 = 0.15, while the unscaled clock has moved by 0.1 twice.
  EXPECT_NEAR(Time::time(), 0.15f, 1e-6f);
  EXPECT_NEAR(Time::unscaledTime(), 0.2f, 1e-6f);
  EXPECT_EQ(Time::frameCount(), 2u);
  Time::set_timeScale(0.0f);
  int before = fixedSteps;
  // Ten frames of 0.1 take the unscaled clock from 0.2 to 1.2 while game time stands still.
  rt.Run(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_NEAR(Time::time(), 0.15f, 1e-6f) << "a paused game keeps its time";
  EXPECT_NEAR(Time::unscaledTime(), 1.2f, 1e-5f);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 1.2f, 1e-5f);
  EXPECT_EQ(fixedSteps, before) << "no physics while paused";
  Time::set_timeScale(-3.0f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(TimeTest, FixedStepsKeepFiftyPerSecondAtAnyFrameRate) {
  struct Case {
    float frame;
    float scale;
    int expectedPerSecond;
  };
  // The scale changes how much game time a real second holds, not the step length: at scale 2 a
  // second holds 100 steps, at 0.5 it holds 25.
  const Case cases[] = {{1.0f / 60, 1, 50}, {1.0f / 30, 1, 50}, {1.0f / 144, 1, 50}, {0.1f, 1, 50},
                        {0.2f, 1, 50},      {0.25f, 1, 50},     {1.0f / 60, 2, 100}, {1.0f / 60, 0.5f, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frame " << c.frame << " scale " << c.scale);
    Time::set_timeScale(c.scale);
    fixedSteps = 0;
    rt.Run(10.0f, c.frame);
    // Ten seconds at scale 1 should give 500 steps. One step of slack allows for a partial step
    // left over at either end of the run, as the runtime is shared by the cases.
    EXPECT_NEAR(fixedSteps, c.expectedPerSecond * 10, 1);
  }
}

TEST_F(TimeTest, LongFrameIsClampedSoItCannotSpiral) {
  double t0 = Time::timeAsDouble();
  rt.Step(5.0f);
  EXPECT_NEAR(Time::deltaTime(), Time::maximumDeltaTime(), 1e-6f);
  EXPECT_NEAR(Time::timeAsDouble() - t0, Time::maximumDeltaTime(), 1e-6);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 5.0f);
  // Enough steps to cover the clamped frame, and no backlog carried into the next frames.
  EXPECT_GE(fixedSteps, 16);
  // At 50 steps per second, 16 or 17 steps cover 0.32 to 0.34 s. The unclamped five seconds would
  // have needed 250.
  EXPECT_LE(fixedSteps, 17);
  fixedSteps = 0;
  rt.Step(0.001f);
  EXPECT_LE(fixedSteps, 1);
}

TEST_F(TimeTest, DeltaTimeInsideFixedUpdateIsTheFixedStep) {
  std::vector<float> inFixed, inUpdate;
  // Takes the place of the fixture's counting callback, so fixedSteps does not move in this test.
  counter->onFixedUpdate = [&](Probe&) { inFixed.push_back(Time::deltaTime()); };
  counter->onUpdate = [&](Probe&) { inUpdate.push_back(Time::deltaTime()); };
  struct Physics : EngineSystem {
    std::vector<float> steps;
    void FixedStep(float dt) override { steps.push_back(dt); }
  } physics;
  rt.AddSystem(&physics);
  Time::set_fixedDeltaTime(0.01f);
  // 0.05 / 0.01 gives five fixed steps, then a single update that sees the whole 0.05 again. The
  // delta time must therefore be switched for the fixed steps and put back before Update.
  rt.Step(0.05f);
  // The system is a local, but the runtime lives on in the fixture. It has to be taken out before
  // the test can return, also through a failing ASSERT below.
  rt.RemoveSystem(&physics);
  ASSERT_EQ(inFixed.size(), 5u);
  for (float dt : inFixed) EXPECT_FLOAT_EQ(dt, 0.01f);
  EXPECT_EQ(physics.steps.size(), 5u);
  ASSERT_EQ(inUpdate.size(), 1u);
  EXPECT_FLOAT_EQ(inUpdate[0], 0.05f);
  Time::set_fixedDeltaTime(0.0f);  // nonsense is clamped, never a zero step
  EXPECT_GT(Time::fixedDeltaTime(), 0.0f);
}

TEST_F(TimeTest, BadFrameTimesAreIgnored) {
  LogCapture log;
  // Moves the clock off zero first, so that a bad frame which reset the time would show as a
  // change from t.
  rt.Step(0.5f);
  double t = Time::timeAsDouble();
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    rt.Step(bad);
    EXPECT_TRUE(std::isfinite(Time::time()));
    EXPECT_TRUE(std::isfinite(Time::unscaledTime()));
    EXPECT_DOUBLE_EQ(Time::timeAsDouble(), t);
  }
  EXPECT_GE(log.Count(LogSeverity::Warning), 1);
  Time::set_timeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isfinite(Time::timeScale()));
}

TEST_F(TimeTest, SystemsRunAtTheirPlacesInTheFrame) {
  struct Hooks : EngineSystem {
    Journal* j;
    void FrameStart() override { j->Add("FrameStart"); }
    void FixedStep(float) override { j->Add("FixedStep"); }
    void AfterRoutines() override { j->Add("AfterRoutines"); }
    void Render() override { j->Add("Render"); }
    void FrameEnd() override { j->Add("FrameEnd"); }
  } hooks;
  hooks.j = &j;
  rt.AddSystem(&hooks);
  counter->journal = &j;
  // The lambda captures nothing and gets the journal as a parameter. Parameters are copied into
  // the coroutine's frame, whereas captures would die with the temporary lambda at the end of this
  // statement.
  counter->StartRoutine([](Journal* jj) -> Routine {
    while (true) {
      co_await NextFrame{};
      jj->Add("routine");
      co_await WaitForEndOfFrame{};
      jj->Add("endOfFrame");
    }
  }(&j));
  // Two frames bring the routine into its steady loop. Their entries are dropped, so the third
  // frame shows one full turn from NextFrame to the end of the frame.
  rt.Step(0.02f);
  rt.Step(0.02f);
  j.Clear();
  // 0.02 is one fixed step at the default rate, hence a single FixedUpdate and FixedStep in the
  // expected order.
  rt.Step(0.02f);
  EXPECT_EQ(j.Join(),
            "FrameStart c.FixedUpdate FixedStep c.Update routine AfterRoutines c.LateUpdate Render endOfFrame FrameEnd");
  rt.RemoveSystem(&hooks);
}

}  // namespace
