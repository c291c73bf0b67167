/*
 * Builds sequences of tweens, callbacks and gaps, steps a runtime through them and checks
 * positions, durations and callback order at chosen moments. Game time moves only when a test
 * calls Steps or rt.Step, so building a sequence fires nothing by itself. Callbacks push names
 * into the fixture's event list, and comparing it with an expected list proves the order. Values
 * in mid-move are compared with a tolerance, end values exactly, because a finished tween must
 * land on its target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"

namespace {

using namespace engine;

class SequenceTest : public ::testing::Test {
 protected:
  // Runs n frames of dt seconds each. At the default, ten frames make one second, so Steps(5) and
  // then Steps(10) stand at 1.5 s.
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) rt.Step(dt);
  }
  // A linear x move that logs its start and end.
  Tween Logged(Transform* t, float x, float d, const std::string& name) {
    // The name is captured by value, since the callbacks run after the caller's string may be
    // gone.
    return Tweens::MoveX(t, x, d)
        .SetEase(Ease::Linear)
        .OnStart([this, name] { events.push_back(name + "+"); })
        .OnComplete([this, name] { events.push_back(name + "-"); });
  }
  std::function<void()> Mark(const std::string& name) {
    return [this, name] { events.push_back(name); };
  }
  // Members are built in the order declared, so the runtime exists before the two objects are
  // created.
  Runtime rt;
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  std::vector<std::string> events;
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbacksRunInTimelineOrder) {
  // A fills 0 to 1 s with B joined at its start, the gap lasts until 1.5 s and C ends at 2.5 s.
  // InsertCallback takes a time on the timeline, so "quarter" fires at 0.25 s although it is added
  // after C.
  Sequence s = Tweens::Sequence()
                   .AppendCallback(Mark("begin"))
                   .Append(Logged(a, 1, 1.0f, "A"))
                   .Join(Logged(b, 1, 0.5f, "B"))
                   .AppendInterval(0.5f)
                   .AppendCallback(Mark("gap"))
                   .Append(Logged(a, 3, 1.0f, "C"))
                   .InsertCallback(0.25f, Mark("quarter"))
                   .OnComplete(Mark("done"));
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  Steps(5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4f);
  EXPECT_EQ(b->position().x, 1.0f);
  Steps(10);
  EXPECT_NEAR(a->position().x, 1.0f, 1e-4f);  // in the interval
  Steps(5);
  EXPECT_NEAR(a->position().x, 2.0f, 1e-4f);  // C starts from where A ended
  Steps(5);
  EXPECT_EQ(a->position().x, 3.0f);
  const std::vector<std::string> expected = {"begin", "A+", "B+", "quarter", "B-", "A-",
                                             "gap",   "C+", "C-", "done"};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, OneLongStepKeepsTheOrder) {
  // A runs from 0 to 0.2 s, C from 0.1 to 0.15 s and B from 0.2 to 0.4 s. One step crosses them
  // all, yet events must fire by timeline position, so C starts and ends inside A.
  Tweens::Sequence()
      .Append(Logged(a, 1, 0.2f, "A"))
      .AppendCallback(Mark("x"))
      .Append(Logged(a, 2, 0.2f, "B"))
      .Insert(0.1f, Logged(b, 1, 0.05f, "C"))
      .SetUpdate(true);
  rt.Step(5.0f);
  const std::vector<std::string> expected = {"A+", "C+", "C-", "A-", "x", "B+", "B-"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(a->position().x, 2.0f);
}

TEST_F(SequenceTest, PrependIntervalAndInsertPlaceOnTheTimeline) {
  Sequence s = Tweens::Sequence()
                   .Append(Tweens::MoveX(a, 1, 1.0f).SetEase(Ease::Linear))
                   .Insert(0.5f, Tweens::MoveX(b, 1, 1.0f).SetEase(Ease::Linear))
                   .PrependInterval(1.0f);
  // The prepended second shifts what was already placed: a now runs from 1 to 2 s and b from 1.5
  // to 2.5 s.
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  Steps(10);
  EXPECT_EQ(a->position().x, 0.0f);
  Steps(5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4f);
  EXPECT_EQ(b->position().x, 0.0f);
  Steps(5);
  EXPECT_NEAR(b->position().x, 0.5f, 1e-4f);
}

TEST_F(SequenceTest, NestedDelayIsPartOfTheTimeline) {
  Sequence s = Tweens::Sequence().Append(Tweens::MoveX(a, 1, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f));
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Steps(5);
  EXPECT_EQ(a->position().x, 0.0f);
  Steps(5);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4f);
}

TEST_F(SequenceTest, RestartLoopsRewindChildrenAndRepeatCallbacks) {
  int ticks = 0, steps = 0;
  Sequence s = Tweens::Sequence()
                   .AppendCallback([&] { ++ticks; })
                   .Append(Tweens::MoveX(a, 2, 1.0f).SetEase(Ease::Linear))
                   .SetLoops(3, LoopType::Restart)
                   .OnStepComplete([&] { ++steps; });
  // 1.5 s is halfway through the second loop: x went back to 0 and on to 1, and the callback has
  // fired once for each loop begun.
  Steps(15);
  EXPECT_NEAR(a->position().x, 1.0f, 1e-4f);
  EXPECT_EQ(ticks, 2);
  Steps(15);
  EXPECT_EQ(a->position().x, 2.0f);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(s.IsActive());
  EXPECT_FLOAT_EQ(s.Duration(true), 0.0f);  // gone: an empty handle answers zero
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
  Tweens::Sequence()
      .Append(Tweens::MoveX(a, 2, 1.0f).SetEase(Ease::Linear))
      .Append(Tweens::MoveX(b, 4, 1.0f).SetEase(Ease::Linear))
      .SetLoops(-1, LoopType::Yoyo);
  // One pass takes 2 s. At 2.5 s the timeline is running backwards and stands at 1.5 s, so b is
  // halfway; at 3.5 s it stands at 0.5 s, with a halfway.
  Steps(25);
  EXPECT_EQ(a->position().x, 2.0f);
  EXPECT_NEAR(b->position().x, 2.0f, 1e-4f);
  Steps(10);
  EXPECT_NEAR(a->position().x, 1.0f, 1e-4f);  // b already back at its start
  EXPECT_EQ(b->position().x, 0.0f);
  Steps(20);  // forwards again
  EXPECT_EQ(a->position().x, 2.0f);
  EXPECT_NEAR(b->position().x, 2.0f, 1e-4f);
}

TEST_F(SequenceTest, KillingTheSequenceKillsItsTweens) {
  int kills = 0;
  Tween inner = Tweens::MoveX(a, 1, 1.0f).OnKill([&] { ++kills; });
  Sequence s = Tweens::Sequence().Append(inner).Append(Tweens::MoveX(b, 1, 1.0f));
  Steps(2);
  EXPECT_TRUE(inner.IsPlaying());
  inner.Pause();  // ignored: the sequence drives it
  EXPECT_TRUE(inner.IsPlaying());
  s.Kill();
  EXPECT_FALSE(inner.IsActive());
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(SequenceTest, KillByTargetReachesNestedTweens) {
  Sequence s = Tweens::Sequence().Append(Tweens::MoveX(a, 1, 1.0f)).Append(Tweens::MoveX(b, 1, 1.0f).SetEase(Ease::Linear));
  // The sequence gets a target of its own so that it can be killed apart from its children. The
  // last kill counts the sequence as one and does not add b's tween.
  s.SetTarget(this);
  Steps(2);
  EXPECT_TRUE(Tweens::IsTweening(a));
  EXPECT_EQ(Tweens::Kill(a), 1);
  Steps(13);  // the sequence plays on without it
  EXPECT_NEAR(b->position().x, 0.5f, 1e-4f);
  EXPECT_EQ(Tweens::Kill(this, true), 1);
  EXPECT_EQ(b->position().x, 1.0f);
}

TEST_F(SequenceTest, CompleteAndRestartTheWholeTimeline) {
  int calls = 0;
  Sequence s = Tweens::Sequence()
                   .Append(Tweens::MoveX(a, 1, 1.0f))
                   .AppendCallback([&] { ++calls; })
                   .Append(Tweens::MoveX(b, 1, 1.0f))
                   .SetAutoKill(false);
  Steps(3);
  s.Complete();
  EXPECT_EQ(a->position().x, 1.0f);
  EXPECT_EQ(b->position().x, 1.0f);
  EXPECT_EQ(calls, 1);
  // Auto-kill is off, so the handle still works after Complete. Restarting also rearms the
  // callback, which is why calls reaches 2.
  s.Restart();
  EXPECT_EQ(a->position().x, 0.0f);
  EXPECT_EQ(b->position().x, 0.0f);
  Steps(20);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(s.IsComplete());
  s.Pause().Rewind();
  EXPECT_EQ(a->position().x, 0.0f);
}

TEST_F(SequenceTest, RefusesTweensThatCannotBeNested) {
  LogCapture log;
  Tween running = Tweens::MoveX(a, 1, 1.0f);
  Steps(1);
  Sequence s = Tweens::Sequence().Append(running);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  Sequence other = Tweens::Sequence();
  Tween t = Tweens::MoveX(b, 1, 1.0f).SetLoops(-1);
  s.Append(t);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 2);  // endless loops become one
  // These four calls add three warnings: other.Append(s) is accepted, and that is what makes the
  // last call circular.
  other.Append(t);                                 // already nested
  s.Append(s);
  other.Append(s);
  s.Append(other);  // would nest a sequence inside itself
  EXPECT_EQ(log.Count(LogSeverity::Warning), 5);
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  Steps(1);
  s.AppendInterval(1.0f);  // already started
  EXPECT_EQ(log.Count(LogSeverity::Warning), 6);
  Steps(10);
  EXPECT_EQ(b->position().x, 1.0f);
}

TEST_F(SequenceTest, CallbackOnlySequenceFiresOnFirstUpdate) {
  // The timeline has no length, so a single short step runs both callbacks in the order added,
  // then completes and removes the sequence.
  Tweens::Sequence().AppendCallback(Mark("x")).AppendCallback(Mark("y")).OnComplete(Mark("done"));
  EXPECT_TRUE(events.empty());
  rt.Step(0.016f);
  const std::vector<std::string> expected = {"x", "y", "done"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
