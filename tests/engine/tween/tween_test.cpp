/*
 * Checks single tweens: how they reach their target, wait, loop, ease, pause, die and call back,
 * and how the static Tweens functions act on them by target. The fixture owns a runtime and one
 * object; a test starts tweens, advances frames with Steps and reads the transform or counters
 * raised in callbacks. A Tween is a handle to a pooled record, so many tests also ask whether the
 * handle is still active. The last two tests leave the fixture out because they control whether a
 * runtime exists at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"

namespace {

using namespace engine;

// Compares each axis on its own, so a failure shows which one is off. The failure is reported at
// the line in this helper, not at the calling line.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class TweenTest : public ::testing::Test {
 protected:
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) rt.Step(dt);
  }
  // The order of these three members matters: each is initialised in turn, the object needs the
  // runtime, and the transform is taken from the object.
  Runtime rt;
  GameObject* go = GameObject::Create("mover");
  Transform* tr = go->transform();
};

TEST_F(TweenTest, MoveReachesTargetExactlyAtDurationAndCompletesOnce) {
  int completes = 0, updates = 0;
  Tween t = Tweens::Move(tr, {10, 0, -4}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; }).OnUpdate([&] {
    ++updates;
  });
  Steps(5);
  ExpectNear(tr->position(), {5, 0, -2});
  // Nine steps make 0.9 s, so the tween must still be running. The tenth lands on the target, and
  // that finishing step counts as an update too, which makes ten updates in all.
  Steps(4);
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(t.IsPlaying());
  Steps(1);
  EXPECT_EQ(tr->position(), Vector3(10, 0, -4));  // exactly, not nearly
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(updates, 10);
  EXPECT_FALSE(t.IsActive());
  Steps(5);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tr->position(), Vector3(10, 0, -4));
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndEaseShapesTheMove) {
  Tweens::Move(tr, {4, 0, 0}, 1.0f);
  Steps(5);
  // OutQuad at half time gives 1 - (1 - 0.5)² = 0.75, where a linear move would be at 0.5.
  EXPECT_NEAR(tr->position().x, 4 * 0.75f, 1e-4f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndCarriesTheRemainder) {
  int starts = 0;
  Tween t = Tweens::Move(tr, {1, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
  Steps(4);
  EXPECT_EQ(tr->position(), Vector3::zero());
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(t.Delay(), 0.5f);
  // The clock goes from 0.4 to 0.6 s. If the step's remainder were dropped when the delay ended, x
  // would still be 0 here and the nine steps below would not finish the move.
  rt.Step(0.2f);  // 0.1 s of this step is past the delay
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR(tr->position().x, 0.1f, 1e-4f);
  Steps(9);
  EXPECT_EQ(tr->position().x, 1.0f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStarts) {
  Tweens::Move(tr, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetDelay(0.3f);
  tr->set_position({5, 0, 0});  // moved by game code before the delay ran out
  // The delay ends at 0.3 s, which leaves 0.2 s of movement from 5 to 10: 5 + 5 × 0.2 = 6. A start
  // value read at creation would give 2 instead.
  Steps(5);
  EXPECT_NEAR(tr->position().x, 6.0f, 1e-4f);
}

// One sample of a three-loop tween: the kind of loop, the moment to look and the x expected there.
// Yoyo at 1.25 s is a quarter of the way back, so 7.5; Incremental at 1.5 s adds half a loop to
// the 10 already travelled, so 15.
struct LoopCase {
  LoopType type;
  float at;  // seconds after start (1 s per loop, 0 → 10 linear)
  float expected;
};

TEST_F(TweenTest, LoopsRestartYoyoAndIncremental) {
  const LoopCase cases[] = {
      {LoopType::Restart, 0.5f, 5},     {LoopType::Restart, 1.5f, 5},     {LoopType::Restart, 2.5f, 5},
      {LoopType::Restart, 3.0f, 10},    {LoopType::Yoyo, 0.5f, 5},        {LoopType::Yoyo, 1.25f, 7.5f},
      {LoopType::Yoyo, 1.75f, 2.5f},    {LoopType::Yoyo, 2.25f, 2.5f},    {LoopType::Yoyo, 3.0f, 10},
      {LoopType::Incremental, 1.5f, 15}, {LoopType::Incremental, 2.5f, 25}, {LoopType::Incremental, 3.0f, 30},
  };
  for (const LoopCase& c : cases) {
    GameObject* o = GameObject::Create("looper");
    int steps = 0;
    Tween t = Tweens::MoveX(o->transform(), 10, 1.0f).SetEase(Ease::Linear).SetLoops(3, c.type).OnStepComplete([&] {
      ++steps;
    });
    // Steps of 0.05 s are used because times such as 1.25 s are no multiple of 0.1 s. Rounding
    // matters: 0.05f is not exact, and plain truncation could lose a step.
    Steps(static_cast<int>(std::lround(c.at / 0.05f)), 0.05f);
    EXPECT_NEAR(o->transform()->position().x, c.expected, 1e-3f) << static_cast<int>(c.type) << " at " << c.at;
    // Whole seconds elapsed equal the loops finished: 1.75 s gives 1 and 3.0 s gives 3, so the
    // final loop also reports its step.
    EXPECT_EQ(steps, static_cast<int>(c.at + 1e-3f)) << static_cast<int>(c.type) << " at " << c.at;
    EXPECT_EQ(t.IsActive(), c.at < 3.0f);
    // Cases that stop before 3 s leave the tween running. It must die here, because its callback
    // refers to steps, which ends with this pass of the loop.
    t.Kill();
  }
}

TEST_F(TweenTest, EndlessYoyoNeverCompletes) {
  int completes = 0;
  Tween t = Tweens::MoveY(tr, 2, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
    ++completes;
  });
  Steps(101);  // 10.1 s: 20 loops and a bit of the 21st, which plays forward
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_EQ(t.CompletedLoops(), 20);
  // The 21st loop is 0.1 s old out of 0.5 s, so y is 2 × 0.2 = 0.4.
  EXPECT_NEAR(tr->position().y, 0.4f, 1e-3f);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(t.Duration(true), INFINITY);
}

TEST_F(TweenTest, KillWithoutCompleteStopsWhereItIs) {
  int completes = 0, kills = 0;
  Tween t = Tweens::Move(tr, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; }).OnKill([&] {
    ++kills;
  });
  Steps(3);
  t.Kill();
  Steps(10);
  EXPECT_NEAR(tr->position().x, 3, 1e-4f);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);  // a stale handle does nothing
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletesOnce) {
  int completes = 0, kills = 0;
  Tween t = Tweens::Move(tr, {10, 0, 0}, 1.0f).SetDelay(5).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Steps(1);
  // The tween is still inside its 5 s delay, so it has never moved. Completing must nevertheless
  // put it on the target and fire OnComplete and OnKill once each.
  t.Kill(true);
  EXPECT_EQ(tr->position(), Vector3(10, 0, 0));
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);
  Steps(10);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillByTargetCountsAndIsTweeningFollows) {
  GameObject* other = GameObject::Create("other");
  Tweens::Move(tr, {1, 0, 0}, 1.0f);
  Tweens::Scale(tr, 2.0f, 1.0f);
  int fades = 0;
  float alpha = 1;
  // A getter and setter tween names no object, so SetTarget is what ties it to tr and makes it the
  // third one that Kill(tr) counts.
  Tweens::To([&] { return alpha; }, [&](float a) { alpha = a, ++fades; }, 0.0f, 1.0f).SetTarget(tr);
  Tweens::Move(other->transform(), {1, 0, 0}, 1.0f);
  Steps(1);
  EXPECT_TRUE(Tweens::IsTweening(tr));
  EXPECT_EQ(Tweens::Kill(tr), 3);
  EXPECT_FALSE(Tweens::IsTweening(tr));
  EXPECT_TRUE(Tweens::IsTweening(other->transform()));
  EXPECT_EQ(Tweens::Kill(tr), 0);
  const int fadesBefore = fades;
  Steps(3);
  EXPECT_EQ(fades, fadesBefore);
  EXPECT_GT(other->transform()->position().x, 0.0f);
  EXPECT_EQ(Tweens::KillAll(), 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DestroyedTargetIsKilledSilently) {
  int calls = 0;
  Tweens::Move(tr, {10, 0, 0}, 1.0f).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; }).OnUpdate([&] { ++calls; });
  Tweens::PunchScale(tr, {1, 1, 1}, 1.0f);
  // The sequence lasts 2 s and its Rotate starts only after the jump, so the object is destroyed
  // while that tween has yet to begin. It must not start on a missing target.
  Tweens::Sequence().Append(Tweens::Jump(tr, {0, 0, 5}, 1, 2, 1.0f)).Append(Tweens::Rotate(tr, {0, 90, 0}, 1.0f));
  Steps(2);
  Object::Destroy(go);
  Steps(1);  // destroyed at the end of this frame
  // OnUpdate has been counting since the first frame, so the counter is cleared after the
  // destroying frame and the check covers the frames that follow.
  calls = 0;
  Steps(25);  // past the end of every tween, the sequence's second step included
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_FALSE(Tweens::IsTweening(tr));
  EXPECT_EQ(Tweens::Kill(tr, true), 0);
}

TEST_F(TweenTest, LinkedValueTweenStopsWithItsObject) {
  GameObject* widget = GameObject::Create("widget");
  auto* alpha = new float(1.0f);  // stands for state owned by the widget
  int sets = 0;
  // The tween has no transform to watch, only two lambdas holding a raw pointer. SetLink ties its
  // life to the widget; without it the steps after delete would read and write freed memory.
  Tweens::To([alpha] { return *alpha; }, [alpha, &sets](float a) { *alpha = a, ++sets; }, 0.0f, 1.0f)
      .SetLink(widget);
  Steps(2);
  Object::Destroy(widget);
  Steps(1);
  const int setsAtDestroy = sets;
  delete alpha;
  Steps(5);
  EXPECT_EQ(sets, setsAtDestroy);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, TimeScaleZeroPausesScaledTweensOnly) {
  GameObject* ui = GameObject::Create("ui");
  Tweens::MoveX(tr, 1, 1.0f).SetEase(Ease::Linear);
  Tweens::MoveX(ui->transform(), 1, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  int scaledCalls = 0, realCalls = 0;
  // The last argument picks the clock: false follows the time scale, while the default used on the
  // next line runs on real time.
  Tweens::DelayedCall(0.5f, [&] { ++scaledCalls; }, false);
  Tweens::DelayedCall(0.5f, [&] { ++realCalls; });
  Steps(2);
  Time::set_timeScale(0.0f);
  Steps(5);
  // The scaled move stopped at 0.2 s while the ui one went on to 0.7 s. Two more steps at double
  // speed add 0.4 s, which takes the scaled clock to 0.6 s and past its 0.5 s call.
  EXPECT_NEAR(tr->position().x, 0.2f, 1e-4f);
  EXPECT_NEAR(ui->transform()->position().x, 0.7f, 1e-4f);
  EXPECT_EQ(scaledCalls, 0);
  EXPECT_EQ(realCalls, 1);
  Time::set_timeScale(2.0f);
  Steps(2);
  EXPECT_NEAR(tr->position().x, 0.6f, 1e-4f);
  EXPECT_EQ(scaledCalls, 1);
  // The scale is set through a static function and not through rt, so it is put back to normal
  // before the test ends.
  Time::set_timeScale(1.0f);
}

TEST_F(TweenTest, SpeedBasedReadsDurationAsUnitsPerSecond) {
  tr->set_position({0, 0, 2});
  Tween t = Tweens::Move(tr, {0, 0, 8}, 3.0f).SetSpeedBased().SetEase(Ease::Linear);
  Steps(1);
  // The length depends on the distance from the start value, which is read when the tween starts,
  // so Duration is asked after a step has run.
  EXPECT_FLOAT_EQ(t.Duration(), 2.0f);  // 6 units at 3 per second
  EXPECT_NEAR(tr->position().z, 2.3f, 1e-4f);
  Steps(19);
  EXPECT_EQ(tr->position().z, 8.0f);
  Tween r = Tweens::Rotate(tr, {0, 90, 0}, 45.0f).SetSpeedBased();
  Steps(1);
  EXPECT_NEAR(r.Duration(), 2.0f, 1e-3f);
}

TEST_F(TweenTest, PunchScaleSwingsAndReturnsToStart) {
  tr->set_localScale({2, 2, 2});
  Tweens::PunchScale(tr, {1, 0.5f, 0}, 1.0f, 6, 0.5f);
  float maxX = 2, minX = 2;
  // Stops one step short of the end so that the swing is sampled while it lives; the hundredth
  // step below must restore the scale exactly. The punch on z is 0, so z has to hold at 2
  // throughout.
  for (int i = 0; i < 99; ++i) {
    rt.Step(0.01f);
    maxX = std::max(maxX, tr->localScale().x);
    minX = std::min(minX, tr->localScale().x);
    EXPECT_FLOAT_EQ(tr->localScale().z, 2.0f);
  }
  EXPECT_GT(maxX, 2.8f);                     // first swing nearly the whole punch
  EXPECT_LT(minX, 2.0f);                     // swings back past the start...
  EXPECT_GT(minX, 2.0f - 0.5f);              // ...by no more than elasticity allows
  rt.Step(0.01f);
  EXPECT_EQ(tr->localScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, JumpHopsToItsHeightAndLandsOnTarget) {
  tr->set_position({0, 1, 0});
  Tweens::Jump(tr, {6, 1, 0}, 2.0f, 3, 1.5f);
  float peak = -1;
  int landings = 0;
  float prevY = 1;
  for (int i = 0; i < 150; ++i) {
    rt.Step(0.01f);
    const float y = tr->position().y;
    peak = std::max(peak, y);
    // A landing is a crossing from above the ground to the ground, so a frame that stays low is
    // not counted twice. Three hops in 1.5 s take 50 steps each, and each top falls on a step,
    // such as the 25th, at 1 + 2 = 3.
    if (y <= 1.0001f && prevY > 1.0001f) ++landings;
    prevY = y;
  }
  EXPECT_NEAR(peak, 3.0f, 1e-3f);
  EXPECT_EQ(landings, 3);
  EXPECT_EQ(tr->position(), Vector3(6, 1, 0));
}

TEST_F(TweenTest, LinearPathKeepsConstantSpeedAndYoyoRewinds) {
  const Vector3 points[] = {{3, 0, 0}, {3, 0, 1}};  // 3 + 1 units from the origin
  // The path begins at the transform's own position and covers 4 units in 4 s, one unit per
  // second. No ease is set, yet the positions are even in time, unlike a plain Move.
  Tween t = Tweens::Path(tr, points, 4.0f).SetLoops(-1, LoopType::Yoyo);
  Steps(15);
  ExpectNear(tr->position(), {1.5f, 0, 0});
  Steps(20);
  ExpectNear(tr->position(), {3, 0, 0.5f});
  Steps(5);
  ExpectNear(tr->position(), {3, 0, 1});
  // 7.5 s is 3.5 s into the way back, which leaves 0.5 unit to go before the origin.
  Steps(35);  // back along the path
  ExpectNear(tr->position(), {0.5f, 0, 0});
  t.Rewind();
  ExpectNear(tr->position(), {0, 0, 0});
  EXPECT_FALSE(t.IsPlaying());
}

TEST_F(TweenTest, ClosedPathLoopsSmoothlyAndFacesAlong) {
  const Vector3 points[] = {{2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  PathOptions o;
  o.closed = true;
  o.orientToPath = true;
  // Closing adds the side from the last point back to the start, so the square measures 8 units
  // and a lap takes 8 s.
  Tweens::Path(tr, points, 8.0f, o).SetLoops(-1, LoopType::Restart);
  Steps(30);  // 3 s: 1 unit into the second side, heading +z
  ExpectNear(tr->position(), {2, 0, 1});
  ExpectNear(tr->forward(), {0, 0, 1}, 1e-3f);
  Steps(60);  // 9 s: a full lap and 1 s more
  ExpectNear(tr->position(), {1, 0, 0});
}

TEST_F(TweenTest, RotateModes) {
  // Fast takes the short way: 0 → 350 on y passes through -5, not 175.
  Tweens::Rotate(tr, {0, 350, 0}, 1.0f).SetEase(Ease::Linear);
  Steps(5);
  EXPECT_NEAR(tr->eulerAngles().y, 355.0f, 1e-2f);
  Steps(5);
  Tweens::Kill(tr);

  // FastBeyond360 and WorldAxisAdd make full turns: count the yaw travelled.
  for (RotateMode mode : {RotateMode::FastBeyond360, RotateMode::WorldAxisAdd}) {
    // Both modes begin from yaw 0, which matches prev starting at 0; otherwise the second mode's
    // first difference would include the first mode's ending.
    tr->set_rotation(Quaternion::identity());
    Tweens::Rotate(tr, {0, 720, 0}, 1.0f, mode).SetEase(Ease::Linear);
    float travelled = 0, prev = 0;
    for (int i = 0; i < 100; ++i) {
      rt.Step(0.01f);
      const float y = tr->eulerAngles().y;
      // DeltaAngle gives the shortest signed turn, so the wrap from 360 to 0 does not spoil the
      // sum. Each step turns 7.2 degrees, far below the 180 where the direction would become
      // unclear.
      travelled += Mathf::DeltaAngle(prev, y);
      prev = y;
    }
    EXPECT_NEAR(travelled, 720.0f, 0.1f) << static_cast<int>(mode);
  }
}

TEST_F(TweenTest, LookAtTurnsToFaceThePoint) {
  tr->set_position({1, 0, 1});
  Tweens::LookAt(tr, {1, 0, -5}, 0.5f);
  Steps(5);
  ExpectNear(tr->forward(), {0, 0, -1}, 1e-4f);
}

TEST_F(TweenTest, ValueTweensThroughGetterAndSetter) {
  float f = 2;
  int score = 0;
  Color c = Color::white();
  Vector2 anchored{0, 0};
  Vector3 v{1, 1, 1};
  std::vector<float> virt;
  Tweens::To([&] { return f; }, [&](float x) { f = x; }, 4.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::To([&] { return score; }, [&](int x) { score = x; }, 250, 1.0f).SetEase(Ease::Linear);
  Tweens::ColorTo([&] { return c; }, [&](Color x) { c = x; }, Color(1, 0, 0, 0), 1.0f).SetEase(Ease::Linear);
  // SetRelative makes the value an offset from the start. This tween keeps the default ease, so
  // only its end is checked.
  Tweens::To([&] { return anchored; }, [&](Vector2 p) { anchored = p; }, Vector2{0, 100}, 1.0f).SetRelative();
  Tweens::To([&] { return v; }, [&](Vector3 p) { v = p; }, Vector3{1, 2, 3}, 1.0f).From();
  EXPECT_EQ(v, Vector3(1, 2, 3));  // From jumps to the given value at once
  Tweens::Float(10, 0, 1.0f, [&](float x) { virt.push_back(x); }).SetEase(Ease::Linear);
  Steps(5);
  EXPECT_NEAR(f, 3.0f, 1e-4f);
  EXPECT_EQ(score, 125);
  EXPECT_NEAR(c.g, 0.5f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
  EXPECT_NEAR(virt.back(), 5.0f, 1e-4f);
  Steps(5);
  EXPECT_EQ(f, 4.0f);
  EXPECT_EQ(score, 250);
  EXPECT_EQ(c, Color(1, 0, 0, 0));
  EXPECT_EQ(anchored, Vector2(0, 100));
  EXPECT_EQ(v, Vector3(1, 1, 1));
  EXPECT_EQ(virt.back(), 0.0f);
}

TEST_F(TweenTest, AxisMovesLeaveOtherAxesToGameCode) {
  Tweens::MoveY(tr, 5, 1.0f).SetRelative();
  Steps(3);
  // Game code changes x and z while the tween runs and keeps y as it is. A tween that wrote the
  // whole position would undo this on its next update.
  tr->set_position({7, tr->position().y, 3});
  Steps(7);
  EXPECT_EQ(tr->position(), Vector3(7, 5, 3));
  Tweens::LocalMoveZ(tr, 1, 0.5f);
  Steps(5);
  EXPECT_EQ(tr->localPosition(), Vector3(7, 5, 1));
}

TEST_F(TweenTest, PlaybackControls) {
  int completes = 0, rewinds = 0;
  Tween t = Tweens::MoveX(tr, 10, 1.0f)
                .SetEase(Ease::Linear)
                .SetAutoKill(false)
                .OnComplete([&] { ++completes; })
                .OnRewind([&] { ++rewinds; });
  Steps(2);
  t.Pause();
  Steps(3);
  EXPECT_NEAR(tr->position().x, 2, 1e-4f);
  EXPECT_FALSE(t.IsPlaying());
  t.Play();
  // The pause froze the clock at 0.2 s, so eight more steps are exactly what is left.
  Steps(8);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(t.IsActive());  // auto-kill off: kept for replays
  EXPECT_TRUE(t.IsComplete());
  t.Restart();
  EXPECT_EQ(tr->position().x, 0);
  EXPECT_EQ(rewinds, 1);
  Steps(4);
  EXPECT_NEAR(t.Elapsed(), 0.4f, 1e-4f);
  EXPECT_NEAR(t.ElapsedPercentage(), 0.4f, 1e-4f);
  // Goto takes seconds, places the value at once and leaves the tween paused. Complete then works
  // from that paused state and fires OnComplete a second time.
  t.Goto(0.75f);
  EXPECT_NEAR(tr->position().x, 7.5f, 1e-4f);
  EXPECT_FALSE(t.IsPlaying());
  t.Complete();
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(tr->position().x, 10);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, PauseAndPlayByTarget) {
  GameObject* other = GameObject::Create("other");
  Tweens::MoveX(tr, 1, 1.0f).SetEase(Ease::Linear);
  Tweens::Scale(tr, 2.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::MoveX(other->transform(), 1, 1.0f).SetEase(Ease::Linear);
  EXPECT_EQ(Tweens::Pause(tr), 2);
  Steps(2);
  EXPECT_EQ(tr->position().x, 0.0f);
  EXPECT_TRUE(Tweens::IsTweening(tr));
  // With true as the second argument only playing tweens count; a paused one is still tweening
  // without it.
  EXPECT_FALSE(Tweens::IsTweening(tr, true));
  EXPECT_NEAR(other->transform()->position().x, 0.2f, 1e-4f);
  // The counts cover the tweens addressed, not those whose state changes: two of these three were
  // paused already, and PlayAll below likewise counts two that are playing.
  EXPECT_EQ(Tweens::PauseAll(), 3);
  EXPECT_EQ(Tweens::Play(tr), 2);
  Steps(2);
  EXPECT_NEAR(tr->localScale().x, 1.2f, 1e-4f);
  EXPECT_NEAR(other->transform()->position().x, 0.2f, 1e-4f);
  EXPECT_EQ(Tweens::PlayAll(), 3);
  Steps(1);
  EXPECT_NEAR(other->transform()->position().x, 0.3f, 1e-4f);
}

TEST_F(TweenTest, CompleteOnEndlessTweenFinishesTheCurrentLoop) {
  int completes = 0;
  Tween t = Tweens::MoveX(tr, 1, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
    ++completes;
  });
  Steps(15);
  // At 1.5 s the second loop is halfway back, and its end is the start value.
  t.Complete();
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tr->position().x, 0);  // the second loop plays backwards
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensDuringTheUpdate) {
  GameObject* b = GameObject::Create("b");
  // The handles start empty because the callbacks refer to them before they are assigned. That
  // works because no callback runs until the first step.
  Tween later;
  Tween spawned;
  int spawnedUpdates = 0;
  Tweens::MoveX(tr, 1, 0.2f).OnUpdate([&] {
    later.Kill();
    if (!spawned.IsActive())
      spawned = Tweens::MoveZ(tr, 3, 0.5f).OnUpdate([&] { ++spawnedUpdates; });
  });
  later = Tweens::MoveX(b->transform(), 5, 1.0f);
  // 0.25 s falls between the second and third steps, so KillAll runs in the third, after the
  // spawned tween has had an update.
  Tweens::DelayedCall(0.25f, [&] { Tweens::KillAll(); }, false);
  rt.Step(0.1f);
  EXPECT_FALSE(later.IsActive());
  EXPECT_EQ(b->transform()->position().x, 0.0f);  // killed before its turn in the same pass
  EXPECT_EQ(spawnedUpdates, 0);                    // created during the pass: starts next frame
  Steps(2);
  EXPECT_GT(spawnedUpdates, 0);
  EXPECT_FALSE(spawned.IsActive());                // KillAll from a callback
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  Steps(2);
}

TEST_F(TweenTest, CallbackMayKillOrRestartItsOwnTween) {
  int completes = 0;
  Tween self;
  self = Tweens::MoveX(tr, 1, 0.2f).OnComplete([&] {
    // The first two completions restart the tween and the third lets it end. Three runs of 0.2 s
    // fit well within the ten steps.
    if (++completes < 3) self.Restart();
  });
  Steps(10);
  EXPECT_EQ(completes, 3);
  EXPECT_FALSE(self.IsActive());
  Tween killer;
  killer = Tweens::MoveX(tr, 2, 1.0f).OnUpdate([&] { killer.Kill(true); });
  rt.Step(0.1f);
  EXPECT_EQ(tr->position().x, 2);
  EXPECT_FALSE(killer.IsActive());
}

TEST_F(TweenTest, RecycledRecordsIgnoreStaleHandles) {
  Tween old = Tweens::MoveX(tr, 1, 0.1f);
  Steps(2);
  const int pool = TweenSystem::Get()->PoolSize();
  Tween fresh = Tweens::MoveX(tr, 5, 1.0f);
  // Both handles now point at one slot, so the slot alone cannot show whether a handle is current.
  // The stale Kill and Pause below must leave the new tween playing.
  EXPECT_EQ(old.slot(), fresh.slot());  // the record was reused
  old.Kill();
  old.Pause();
  EXPECT_TRUE(fresh.IsPlaying());
  for (int i = 0; i < 50; ++i) {
    // Each of these finishes within its own 0.1 s step, so its record is free for the next one.
    // Fifty tweens may therefore add no more than two records.
    Tweens::Scale(tr, 2.0f, 0.05f);
    Steps(1);
  }
  EXPECT_LE(TweenSystem::Get()->PoolSize(), pool + 2);
}

TEST_F(TweenTest, BadInputLogsAndAnswersAnEmptyHandle) {
  LogCapture log;
  // Setters are chained onto the empty handle on purpose: they must do nothing, and the FAIL would
  // show if the callback ever ran.
  Tween t = Tweens::Move(nullptr, {1, 1, 1}, 1.0f).SetEase(Ease::InBack).OnComplete([] { FAIL(); });
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
  EXPECT_FALSE(Tweens::Scale(tr, 2.0f, -1.0f).IsActive());
  EXPECT_FALSE(Tweens::Scale(tr, 2.0f, NAN).IsActive());
  EXPECT_FALSE(Tweens::Path(tr, std::span<const Vector3>{}, 1.0f).IsActive());
  // One error for each refused call: the null target, the negative duration, the NaN duration and
  // the empty path.
  EXPECT_EQ(log.Count(LogSeverity::Error), 4);
  t.Kill(true);
  t.Restart();
  EXPECT_EQ(t.Duration(), 0.0f);
  Tween zero = Tweens::MoveX(tr, 3, 0.0f);  // zero duration: done on the next update
  Steps(1);
  EXPECT_EQ(tr->position().x, 3);
  EXPECT_FALSE(zero.IsActive());
}

TEST(TweenRuntime, ANewRuntimeStartsWithNoTweens) {
  float value = 0;
  {
    Runtime first;
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f).SetEase(Ease::Linear);
    // One step of ten brings value to 1. The block then ends and destroys this runtime before the
    // second is built, so value staying at 1 shows that nothing carried over.
    first.Step(0.1f);
  }
  Runtime second;
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  second.Step(0.1f);
  EXPECT_NEAR(value, 1.0f, 1e-4f);  // the old runtime's tween is gone, not resumed
  Tweens::Float(0, 1, 0.1f, [&](float v) { value = v; });
  second.Step(0.1f);
  EXPECT_EQ(value, 1.0f);
}

// No fixture is used, so no runtime is alive here. Creating a tween logs an error, while killing
// by target simply finds nothing; the address passed is just a handy pointer.
TEST(TweenRuntime, NoRuntimeLogsAnError) {
  LogCapture log;
  EXPECT_FALSE(Tweens::DelayedCall(1.0f, [] {}).IsActive());
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
  EXPECT_EQ(Tweens::Kill(&log), 0);
}

}  // namespace
