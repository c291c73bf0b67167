/*
 * Drives an Animator through small controllers written as JSON, and through the character
 * controller from content, then checks the states, times, poses and events that result. Tests on
 * the shared fixture set parameters, call Update by hand and read the outcome; Update(0) judges
 * transitions without moving time. Events are observed both by a component on the same object and
 * by subscribers to onEvent. The last test instead lets the runtime step the Animator, to cover
 * speed, disabling and time scale. Expected numbers follow from clip lengths in seconds, while
 * playback time is read as a multiple of the clip length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/engine/anim/anim_test_util.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::GameObject;
using engine::LogCapture;
using engine::LogSeverity;

// Keeps the names in arrival order, repeats included, so a test can compare the whole sequence and
// not just a count.
class Recorder : public engine::Behaviour, public engine::AnimationEventReceiver {
 public:
  std::vector<std::string> got;
  void OnAnimationEvent(const std::string& name) override { got.push_back(name); }
};

// Members are built in the order they are declared: the runtime must exist before the object is
// created, and the object before its components are added.
struct AnimatorFixture : ::testing::Test {
  engine::Runtime rt;
  GameObject* go = GameObject::Create("Hero");
  Animator* anim = go->AddComponent<Animator>();
  Recorder* rec = go->AddComponent<Recorder>();

  // A controller that fails to load is reported by Make without stopping the test, which then goes
  // on with a null controller. Calling this again in the same test is a controller swap, with the
  // parameter carry-over that implies.
  void Use(const std::string& json) { anim->set_runtimeAnimatorController(anim_test::Make(json)); }
  void UseCharacter() {
    std::string error;
    // The ASSERT below returns from this helper only; the calling test carries on after a failed
    // load.
    auto c = AnimatorController::LoadFile(anim_test::CharacterPath(), error);
    ASSERT_NE(c, nullptr) << error;
    anim->set_runtimeAnimatorController(c);
  }
  // Steps in small frames, as the game does; 1/64 s adds up without rounding.
  void Advance(float seconds, float frame = 1.0f / 64) {
    // Time is rounded to whole frames: 0.2 s is 12.8 frames, so 13 run, and 0.3 s is 19.2, so 19
    // run. Split advances can therefore still add up exactly, as 13 + 19 = 32 frames make 0.5 s.
    int n = static_cast<int>(std::lround(seconds / frame));
    for (int i = 0; i < n; ++i) anim->Update(frame);
  }
};

// One transition from A to B guarded by one condition on parameter "p".
std::string OneCondition(const std::string& type, const std::string& condition) {
  // `condition` is a complete JSON object that is pasted in as it stands. A is listed first, so it
  // is the state the layer starts in.
  return R"({"parameters":[{"name":"p","type":")" + type + R"("}],"layers":[{"name":"L","states":[
    {"name":"A","loop":true},{"name":"B","loop":true}],
    "transitions":[{"from":"A","to":"B","conditions":[)" + condition + "]}]}]}";
}

TEST_F(AnimatorFixture, ConditionsOnEachParameterKind) {
  struct Case {
    const char* type;
    const char* condition;
    std::function<void(Animator*)> set;
    bool moves;
  };
  // Greater and Less are strict, so each has a row at the threshold itself that must not move.
  // Trigger conditions carry no mode: being set is the whole condition, and ResetTrigger withdraws
  // it.
  const Case cases[] = {
      {"bool", R"({"parameter":"p","mode":"True"})", [](Animator* a) { a->SetBool("p", true); }, true},
      {"bool", R"({"parameter":"p","mode":"True"})", [](Animator* a) { a->SetBool("p", false); }, false},
      {"bool", R"({"parameter":"p","mode":"False"})", [](Animator*) {}, true},
      {"bool", R"({"parameter":"p","mode":"False"})", [](Animator* a) { a->SetBool("p", true); }, false},
      {"int", R"({"parameter":"p","mode":"Greater","value":2})", [](Animator* a) { a->SetInteger("p", 3); }, true},
      {"int", R"({"parameter":"p","mode":"Greater","value":2})", [](Animator* a) { a->SetInteger("p", 2); }, false},
      {"int", R"({"parameter":"p","mode":"Less","value":2})", [](Animator* a) { a->SetInteger("p", 1); }, true},
      {"int", R"({"parameter":"p","mode":"Less","value":2})", [](Animator* a) { a->SetInteger("p", 2); }, false},
      {"int", R"({"parameter":"p","mode":"Equals","value":2})", [](Animator* a) { a->SetInteger("p", 2); }, true},
      {"int", R"({"parameter":"p","mode":"Equals","value":2})", [](Animator* a) { a->SetInteger("p", 3); }, false},
      {"int", R"({"parameter":"p","mode":"NotEqual","value":2})", [](Animator* a) { a->SetInteger("p", -2); }, true},
      {"int", R"({"parameter":"p","mode":"NotEqual","value":2})", [](Animator* a) { a->SetInteger("p", 2); }, false},
      {"float", R"({"parameter":"p","mode":"Greater","value":0.5})", [](Animator* a) { a->SetFloat("p", 0.6f); }, true},
      {"float", R"({"parameter":"p","mode":"Greater","value":0.5})", [](Animator* a) { a->SetFloat("p", 0.5f); }, false},
      {"float", R"({"parameter":"p","mode":"Less","value":0.5})", [](Animator* a) { a->SetFloat("p", 0.4f); }, true},
      {"float", R"({"parameter":"p","mode":"Less","value":-1})", [](Animator* a) { a->SetFloat("p", 0.0f); }, false},
      {"trigger", R"({"parameter":"p"})", [](Animator* a) { a->SetTrigger("p"); }, true},
      {"trigger", R"({"parameter":"p"})", [](Animator*) {}, false},
      {"trigger", R"({"parameter":"p"})", [](Animator* a) { a->SetTrigger("p"); a->ResetTrigger("p"); }, false},
  };
  for (const Case& c : cases) {
    // The swap puts the layer back in A but keeps the value of p while its type stays the same.
    // Neighbouring rows therefore share it: the "False" row with an empty setter follows a row
    // that left p false. Take care when reordering rows.
    Use(OneCondition(c.type, c.condition));
    c.set(anim);
    // The transition has no exit time, so the length of this step does not decide the result.
    anim->Update(0.05f);
    EXPECT_EQ(anim->IsInState(0, "B"), c.moves) << c.type << " " << c.condition;
  }
}

TEST_F(AnimatorFixture, AllConditionsMustHold) {
  Use(R"({"parameters":[{"name":"go","type":"trigger"},{"name":"n","type":"int"}],
    "layers":[{"name":"L","states":[{"name":"A"},{"name":"B"}],
    "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"go"},{"parameter":"n","mode":"Equals","value":4}]}]}]})");
  anim->SetTrigger("go");
  // The trigger is set but n is still 0, so one of the two conditions fails and the layer stays in
  // A.
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "A"));
  EXPECT_TRUE(anim->GetTrigger("go")) << "a trigger is consumed only by a transition that fires";
  anim->SetInteger("n", 4);
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_FALSE(anim->GetTrigger("go"));
}

// B leaves for A when its 0.5 s clip ends and asks for no condition, so each stay in B measures
// exactly one use of the trigger.
TEST_F(AnimatorFixture, TriggerIsConsumedOnceAndAPendingOneWaits) {
  Use(R"({"parameters":[{"name":"t","type":"trigger"}],"layers":[{"name":"L","states":[{"name":"A"},{"name":"B","length":0.5}],
    "transitions":[{"from":"A","to":"B","conditions":[{"parameter":"t"}]},{"from":"B","to":"A","hasExitTime":true}]}]})");
  anim->SetTrigger("t");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_FALSE(anim->GetTrigger("t"));
  // Half a second is 32 frames of 1/64 s, an exact sum, so B reaches its end on the last frame.
  Advance(0.5f);
  EXPECT_TRUE(anim->IsInState(0, "A")) << "one trigger gives one pass through B";
  Advance(0.5f);
  EXPECT_TRUE(anim->IsInState(0, "A"));

  // Set while B plays: nothing in B uses it, so it waits for A.
  anim->SetTrigger("t");
  anim->Update(0);
  // The first trigger has just been spent on entering B; this second one has no taker until the
  // layer is back in A.
  anim->SetTrigger("t");
  Advance(0.2f);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_TRUE(anim->GetTrigger("t"));
  // The 13 frames run above and these 19 make 32, exactly the 0.5 s of B's clip.
  Advance(0.3f);  // B ends → A
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_FALSE(anim->GetTrigger("t"));
}

TEST_F(AnimatorFixture, ExitTimeOnAClipThatPlaysOnce) {
  Use(R"({"layers":[{"name":"L","states":[{"name":"A","length":2},{"name":"B"}],
    "transitions":[{"from":"A","to":"B","hasExitTime":true,"exitTime":0.75}]}]})");
  anim->Update(1.4f);
  EXPECT_TRUE(anim->IsInState(0, "A"));
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.7f, 1e-5);
  anim->Update(0.2f);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  // B starts from 0; the 0.1 s by which the frame overshot the exit point is not carried into it.
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);
}

// On a loop the exit point comes round once per pass, and the conditions have to hold when it
// does.
TEST_F(AnimatorFixture, ExitTimeWithConditionOnALoop) {
  Use(R"({"parameters":[{"name":"b","type":"bool"}],"layers":[{"name":"L","states":[{"name":"A","loop":true},{"name":"B"}],
    "transitions":[{"from":"A","to":"B","hasExitTime":true,"exitTime":0.9,"conditions":[{"parameter":"b"}]}]}]})");
  anim->Update(0.5f);
  anim->SetBool("b", true);
  anim->Update(0.3f);  // 0.8 of the first loop: not yet
  EXPECT_TRUE(anim->IsInState(0, "A"));
  anim->Update(0.3f);  // wraps to 1.1: the loop passed 0.9 during this frame
  EXPECT_TRUE(anim->IsInState(0, "B"));

  // The exit point moves to 0.5 so that the first pass can cross it while b is false.
  Use(R"({"parameters":[{"name":"b","type":"bool"}],"layers":[{"name":"L","states":[{"name":"A","loop":true},{"name":"B"}],
    "transitions":[{"from":"A","to":"B","hasExitTime":true,"exitTime":0.5,"conditions":[{"parameter":"b"}]}]}]})");
  anim->SetBool("b", false);  // the swap kept it
  anim->Update(1.2f);  // second loop, fraction 0.2
  anim->SetBool("b", true);
  // The crossing at 0.5 of the first pass is not remembered: at 1.2 the layer has to wait for 1.5,
  // although b is now true.
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "A"));
  // Playback goes from 1.2 to 1.55 and crosses the second pass's exit point at 1.5.
  anim->Update(0.35f);
  EXPECT_TRUE(anim->IsInState(0, "B"));
}

TEST_F(AnimatorFixture, AnyStateTransitions) {
  // A has its own transition on "hit", listed ahead of the Any one. Reaching Hurt and not X
  // therefore shows that Any transitions win by rank and not by file order.
  const std::string json = R"({"parameters":[{"name":"hit","type":"trigger"},{"name":"down","type":"bool"},
      {"name":"again","type":"trigger"}],
    "layers":[{"name":"L","states":[{"name":"A","loop":true},{"name":"B","loop":true},{"name":"Hurt","loop":true},
      {"name":"Down","loop":true},{"name":"X"}],
    "transitions":[
      {"from":"A","to":"X","conditions":[{"parameter":"hit"}]},
      {"from":"Any","to":"Hurt","conditions":[{"parameter":"hit"}]},
      {"from":"Any","to":"Down","conditions":[{"parameter":"down"}]},
      {"from":"Any","to":"Hurt","canTransitionToSelf":true,"conditions":[{"parameter":"again"}]}]}]})";
  Use(json);
  // Checked before the state's own transitions.
  anim->SetTrigger("hit");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Hurt"));
  // From any state, including one reached by Play.
  for (const char* from : {"A", "B", "Hurt"}) {
    // Play also takes the layer out of Down, where the previous round left it.
    anim->Play(from);
    anim->SetBool("down", true);
    anim->Update(0);
    EXPECT_TRUE(anim->IsInState(0, "Down")) << from;
    // Cleared so that the next round's Play is not followed at once by a move that was already
    // pending.
    anim->SetBool("down", false);
  }
  // A held bool does not restart the state it leads to.
  anim->SetBool("down", true);
  anim->Update(0.3f);
  anim->Update(0.3f);
  EXPECT_TRUE(anim->IsInState(0, "Down"));
  // Two steps of 0.3 s on a 1 s clip give 0.6. Had the held bool re-entered Down on the second
  // update, the time would have gone back to 0.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.6f, 1e-5);
  anim->SetBool("down", false);
  // canTransitionToSelf restarts the state.
  anim->Play("Hurt");
  anim->Update(0.4f);
  anim->SetTrigger("again");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Hurt"));
  // The clip stood at 0.4, so reading 0 shows that Hurt was entered afresh and not merely kept.
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);
}

TEST_F(AnimatorFixture, PlayJumpsAtOnceAndUpdateZeroDoesNotAdvance) {
  // Both layers own a state named B, which is what makes the choice of layer visible. B on the
  // first layer lasts 2 s, so times given to Play are clearly fractions and not seconds.
  Use(R"({"parameters":[{"name":"b","type":"bool"}],"layers":[
    {"name":"L","states":[{"name":"A","loop":true},{"name":"B","length":2}],
     "transitions":[{"from":"A","to":"B","duration":0.5,"conditions":[{"parameter":"b"}]}]},
    {"name":"M","states":[{"name":"Rest"},{"name":"B"},{"name":"Only"}]}]})");
  anim->Play("B", -1, 0.25f);
  // No Update has run since Play: the new state, its start time and the absence of a blend are
  // visible immediately.
  EXPECT_TRUE(anim->IsInState(0, "B")) << "layer -1 takes the first layer with the state";
  EXPECT_TRUE(anim->IsInState(1, "Rest"));
  EXPECT_FALSE(anim->IsInTransition(0));
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.25f);
  // Only the second layer has this state, so the search passes over the first layer and leaves it
  // alone.
  anim->Play("Only");
  EXPECT_TRUE(anim->IsInState(1, "Only"));
  anim->Play("B", 1);
  EXPECT_TRUE(anim->IsInState(1, "B"));

  anim->Play("A", 0);
  anim->Update(0.3f);
  anim->Update(0);
  anim->Update(0);
  // The two zero-length updates after the 0.3 s step leave the playback time where it was.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.3f, 1e-5);
  anim->SetBool("b", true);
  anim->Update(0);
  // The layer reports the target state as soon as the transition starts, while the 0.5 s blend is
  // still to run. Code that needs a finished blend must ask IsInTransition as well.
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_TRUE(anim->IsInTransition(0));
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);

  LogCapture log;
  // Asked for twice on purpose: a missing state changes nothing and the same name is logged a
  // single time.
  anim->Play("Nowhere");
  anim->Play("Nowhere");
  EXPECT_TRUE(anim->IsInState(0, "B"));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Animator on Hero: state \"Nowhere\" does not exist"));
}

TEST_F(AnimatorFixture, PoseBlendsThePreviousStateOverTheDuration) {
  // Run has a 0.5 s clip and the blend into it takes 0.2 s, so the blend can finish before the
  // first pass of Run does.
  Use(R"({"parameters":[{"name":"run","type":"bool"}],"layers":[{"name":"L","defaultWeight":1,"states":[
      {"name":"Idle","length":2,"loop":true,"pose":"idle"},{"name":"Run","length":0.5,"loop":true,"pose":"run"},
      {"name":"Hop","length":0.5,"pose":"jump"}],
    "transitions":[{"from":"Idle","to":"Run","duration":0.2,"conditions":[{"parameter":"run"}]}]}]})");
  // Idle is 2 s long, so it stands at 0.25 when the blend begins.
  anim->Update(0.5f);
  anim->SetBool("run", true);
  anim->Update(0);
  engine::AnimatorPose p = anim->currentPose(0);
  EXPECT_EQ(p.state, "Run");
  EXPECT_EQ(p.pose, engine::AnimatorPoseKind::Run);
  EXPECT_EQ(p.previousState, "Idle");
  EXPECT_EQ(p.previousPose, engine::AnimatorPoseKind::Idle);
  // No blend time has passed yet: the old state still has full weight although the layer already
  // reports Run.
  EXPECT_FLOAT_EQ(p.previousWeight, 1.0f);
  EXPECT_FLOAT_EQ(p.layerWeight, 1.0f);
  anim->Update(0.1f);
  p = anim->currentPose(0);
  // Half of the 0.2 s blend has run, leaving 1 - 0.1/0.2 = 0.5. Idle has gone on to 0.6 s of 2 s,
  // which is 0.3, and Run is at 0.1 s of 0.5 s, which is 0.2.
  EXPECT_NEAR(p.previousWeight, 0.5f, 1e-5);
  EXPECT_NEAR(p.previousNormalizedTime, 0.3f, 1e-5) << "the state blended out keeps playing";
  EXPECT_NEAR(p.normalizedTime, 0.2f, 1e-5);
  anim->Update(0.4f);  // Run loops: phase wraps to 0.
  p = anim->currentPose(0);
  EXPECT_FALSE(anim->IsInTransition(0));
  EXPECT_EQ(p.previousState, "");
  EXPECT_FLOAT_EQ(p.previousWeight, 0.0f);
  EXPECT_NEAR(p.normalizedTime, 0.0f, 1e-5);
  // The pose carries a wrapped phase, but this getter counts passes too: 0.5 s of a 0.5 s loop
  // reads 1.0 here and 0.0 in the pose.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 1.0f, 1e-5);
  anim->Play("Hop");
  anim->Update(2.0f);  // a clip that plays once holds its last frame
  EXPECT_FLOAT_EQ(anim->currentPose(0).normalizedTime, 1.0f);
  // 2 s on a 0.5 s clip reads 4.0. The getter keeps counting after the end, while the pose is held
  // at 1.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 4.0f, 1e-5);
}

// Event times are in seconds. Loop and Start give no length and so last 1 s; Once has its event
// exactly on its end at 0.5 s. Loop is listed first and is where the layer starts.
const char* LOOPER = R"({"layers":[{"name":"L","states":[
    {"name":"Loop","loop":true,"events":[{"time":0.25,"name":"A"},{"time":0.75,"name":"B"}]},
    {"name":"Start","loop":true,"events":[{"time":0,"name":"S"}]},
    {"name":"Once","length":0.5,"events":[{"time":0.5,"name":"End"}]}]}]})";

TEST_F(AnimatorFixture, EventsFireOncePerPassInOrder) {
  Use(LOOPER);
  std::vector<std::string> viaEvent;
  // The same events are collected through onEvent, so the two routes can be compared for content
  // and order.
  auto sub = anim->onEvent.Subscribe([&](const std::string& n) { viaEvent.push_back(n); });
  Advance(1.0f);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"A", "B"}));
  Advance(1.0f);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"A", "B", "A", "B"})) << "again after the loop wraps";
  EXPECT_EQ(viaEvent, rec->got);

  // One frame across the wrap: B of this loop, then A of the next.
  rec->got.clear();
  anim->Play("Loop", 0, 0.7f);
  // Playback runs from 0.7 to 1.3 and crosses B at 0.75, then A of the next pass at 1.25.
  anim->Update(0.6f);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"B", "A"}));

  // One long frame fires every crossing in time order.
  rec->got.clear();
  anim->Play("Loop");
  // From 0 to 2.6 the crossings are 0.25, 0.75, 1.25, 1.75 and 2.25; the next would be 2.75.
  anim->Update(2.6f);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"A", "B", "A", "B", "A"}));
  anim->Update(0);
  EXPECT_EQ(rec->got.size(), 5u) << "Update(0) fires nothing twice";
}

// Covers events at time 0, events on the very end of a clip, and entry beyond an event.
TEST_F(AnimatorFixture, EventsAtTheEdgesOfAClip) {
  Use(LOOPER);
  anim->Play("Start");
  anim->Update(0);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"S"})) << "an event at the entry time fires on entry";
  // 0.99 s rounds to 63 frames, one short of the wrap. The 0.02 s that follows is one more frame
  // and lands exactly on 1.0, where S fires again.
  Advance(0.99f);
  EXPECT_EQ(rec->got.size(), 1u);
  Advance(0.02f);
  EXPECT_EQ(rec->got.size(), 2u) << "and at each wrap";

  rec->got.clear();
  anim->Play("Once");
  // One step lands exactly on the end of the clip, where End sits. The two later steps go on past
  // the end and must not fire it again.
  anim->Update(0.5f);
  anim->Update(1.0f);
  anim->Update(1.0f);
  EXPECT_EQ(rec->got, (std::vector<std::string>{"End"})) << "a clip that plays once fires once";

  rec->got.clear();
  anim->Play("Loop", 0, 0.5f);
  // Playback goes from 0.5 to 0.6, between A at 0.25 and B at 0.75. Starting beyond A does not
  // make up for it.
  anim->Update(0.1f);
  EXPECT_TRUE(rec->got.empty()) << "Play past an event does not fire it";
}

// Receivers sit on the Animator's own object, on its child and on an unrelated object. Two share
// the Animator's object, to show that every receiver there is told and not just the first found.
TEST_F(AnimatorFixture, OnlyReceiversOnTheSameObjectHearEvents) {
  Use(LOOPER);
  GameObject* other = GameObject::Create("Other");
  Recorder* far = other->AddComponent<Recorder>();
  GameObject* child = GameObject::Create("Child", go->transform());
  Recorder* below = child->AddComponent<Recorder>();
  Recorder* second = go->AddComponent<Recorder>();
  // Only A at 0.25 s lies within this step, so one entry per receiver is the full count.
  anim->Update(0.3f);
  EXPECT_EQ(rec->got.size(), 1u);
  EXPECT_EQ(second->got.size(), 1u);
  EXPECT_TRUE(far->got.empty());
  EXPECT_TRUE(below->got.empty());
}

// A listener that changes the state stops the pass: the old state's later events are stale.
TEST_F(AnimatorFixture, ListenerThatPlaysAnotherStateStopsThePass) {
  Use(LOOPER);
  auto sub = anim->onEvent.Subscribe([&](const std::string& n) {
    if (n == "A") anim->Play("Once");
  });
  // Left alone, 3 s of Loop would fire six events; the change of state at the first one drops the
  // other five.
  anim->Update(3.0f);
  // Play from a listener does not withdraw the event being delivered: the receiver still gets A. A
  // controller swap does withdraw it, as the end of this test shows.
  EXPECT_EQ(rec->got, (std::vector<std::string>{"A"}));
  EXPECT_TRUE(anim->IsInState(0, "Once"));
  // The rest of the 3 s frame is not spent on the new state either.
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);

  // The state it chose is not judged by the old state's playback time.
  Use(R"({"layers":[{"name":"L","states":[{"name":"Loop","loop":true,"events":[{"time":0.25,"name":"A"}]},
      {"name":"Once"},{"name":"Last"}],
    "transitions":[{"from":"Once","to":"Last","hasExitTime":true,"exitTime":0.5}]}]})");
  // The earlier subscription still listens and plays Once when A fires. Once may leave at 0.5 of
  // its clip, so judging it by the 3 s of this frame would push it on to Last.
  anim->Update(3.0f);
  EXPECT_TRUE(anim->IsInState(0, "Once"));
  anim->Play("Loop");

  // Swapping the controller from a listener is safe too.
  sub.Reset();
  // Subscribers run before the receiver components: the swap happens inside the first A, and the
  // recorder then does not even get that one.
  auto swap = anim->onEvent.Subscribe([&](const std::string&) { Use(LOOPER); });
  rec->got.clear();
  anim->Update(1.0f);
  EXPECT_TRUE(rec->got.empty()) << "receivers after the swap hear nothing stale";
  // Loop is the first state of the new controller, so the layer is back at its start.
  EXPECT_TRUE(anim->IsInState(0, "Loop"));
}

// An event may end its character (a hit kills it): the Animator must stop cleanly.
TEST_F(AnimatorFixture, ListenerThatDestroysTheObjectEndsTheUpdate) {
  Use(LOOPER);
  int heard = 0;
  auto sub = anim->onEvent.Subscribe([&](const std::string&) {
    ++heard;
    // Destroys the Animator's own object while its Update is still on the stack, so after the
    // callback returns Update must not touch its members or the receivers again.
    rt.DestroyImmediate(go);
  });
  // The Ref does not keep the object alive; it turns false once the object is destroyed, which is
  // how the last check sees that it is gone.
  engine::Ref<GameObject> keep = go;
  anim->Update(3.0f);
  // 3 s of Loop holds six events, so hearing just one shows that the pass ended with the object.
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(keep);
}

TEST_F(AnimatorFixture, AttackFrameComesSoonerAtHigherAtkSpeed) {
  UseCharacter();
  const int upper = anim->GetLayerIndex("UpperBody");
  ASSERT_EQ(upper, 1);
  struct Case {
    float atkSpeed;
    float animatorSpeed;
  };
  for (Case c : {Case{1, 1}, Case{2, 1}, Case{0.5f, 1}, Case{1, 2}}) {
    // A swap keeps parameters that match by name and type. Going through a controller that has
    // none drops the previous case's values before the character controller is put back.
    Use(R"({"layers":[{"name":"L","states":[{"name":"A"}]}]})");  // reset between cases
    UseCharacter();
    anim->speed = c.animatorSpeed;
    anim->SetFloat("AtkSpeed", c.atkSpeed);
    anim->SetTrigger("Attack");
    // Enters Attack with its clip at time 0, so the time to the event is measured from a known
    // start.
    anim->Update(0);
    ASSERT_TRUE(anim->IsInState(upper, "Attack"));
    rec->got.clear();
    // The event sits at 0.35 s of the clip and both speeds multiply: AtkSpeed 2 brings it to 0.175
    // s, AtkSpeed 0.5 puts it off to 0.7 s. The two steps below stop 5 ms before and 5 ms after
    // that moment.
    float fireAt = 0.35f / (c.atkSpeed * c.animatorSpeed);
    anim->Update(fireAt - 0.005f);
    EXPECT_TRUE(rec->got.empty()) << c.atkSpeed << " " << c.animatorSpeed;
    anim->Update(0.01f);
    EXPECT_EQ(rec->got, (std::vector<std::string>{"AttackFrame"})) << c.atkSpeed << " " << c.animatorSpeed;
    EXPECT_EQ(anim->GetLayerWeight(upper), 0.0f) << "events fire on a layer of weight 0";
  }
  // The attack returns to the empty state once its clip ends.
  anim->SetFloat("AtkSpeed", 2);
  // The last case left the animator speed at 2 and the clip at 0.36 s of its 0.7 s. With AtkSpeed
  // 2 the clip now runs four times as fast, so 0.185 s covers 0.74 s and goes well past the end.
  anim->Update(0.35f / 2 + 0.01f);
  EXPECT_TRUE(anim->IsInState(upper, "Empty"));
}

// Walks the character controller from content along the paths of play: run, zombie change, victory
// poses and jump. Renaming a state or changing a clip length there shows up here.
TEST_F(AnimatorFixture, CharacterStateMachine) {
  UseCharacter();
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  anim->SetBool("Run", true);
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Run"));
  anim->SetBool("Run", false);
  Advance(0.2f);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));

  anim->SetTrigger("TransformToZombie");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Fall"));
  anim->SetTrigger("Jump");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Fall")) << "a jump never cuts the zombie fall short";
  // The unused trigger would otherwise stay pending and could carry the character into a jump once
  // the fall is over.
  anim->ResetTrigger("Jump");
  // Fall lasts 1 s and StandUpZombie 1.5 s. These are 64 and 96 whole frames, so each advance ends
  // exactly on its clip's end.
  Advance(1.0f);
  EXPECT_TRUE(anim->IsInState(0, "StandUpZombie"));
  Advance(1.5f);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));

  for (int v = 0; v < 6; ++v) {
    // Every round starts from Idle, so no victory state has to lead to another.
    anim->Play("Idle");
    anim->SetInteger("VictoryValue", v);
    anim->SetTrigger("Victory");
    anim->Update(0);
    // The integer picks the state: value 3 with the trigger set must end in "Victory3".
    EXPECT_EQ(anim->GetCurrentStateName(0), "Victory" + std::to_string(v));
  }

  anim->Play("Idle");
  anim->SetBool("Jumping", true);
  anim->SetTrigger("Jump");
  anim->Update(0);
  EXPECT_TRUE(anim->IsInState(0, "Jump"));
  Advance(1.0f);
  EXPECT_TRUE(anim->IsInState(0, "Jump")) << "held while in the air";
  // Clearing the bool is what lets the jump end; the second spent in the air did not.
  anim->SetBool("Jumping", false);
  anim->Update(0.01f);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

TEST_F(AnimatorFixture, LayerWeights) {
  UseCharacter();
  ASSERT_EQ(anim->layerCount(), 3);
  EXPECT_EQ(anim->GetLayerWeight(0), 1.0f);
  EXPECT_EQ(anim->GetLayerWeight(1), 0.0f);
  EXPECT_EQ(anim->GetLayerWeight(2), 0.0f);
  anim->SetLayerWeight(1, 0.5f);
  EXPECT_EQ(anim->GetLayerWeight(1), 0.5f);
  EXPECT_EQ(anim->currentPose(1).layerWeight, 0.5f);
  anim->SetLayerWeight(2, 3.0f);
  // Weights are held within 0 to 1: 3 is stored as 1 and -1 as 0. After NaN the weight reads 0, so
  // it does not get through to a pose.
  EXPECT_EQ(anim->GetLayerWeight(2), 1.0f);
  anim->SetLayerWeight(2, -1.0f);
  EXPECT_EQ(anim->GetLayerWeight(2), 0.0f);
  anim->SetLayerWeight(2, NAN);
  EXPECT_EQ(anim->GetLayerWeight(2), 0.0f);

  LogCapture log;
  anim->SetLayerWeight(7, 1.0f);
  EXPECT_EQ(anim->GetLayerWeight(7), 0.0f);
  EXPECT_EQ(anim->GetCurrentStateName(-1), "");
  EXPECT_FALSE(anim->IsInState(9, "Idle"));
  // Four calls name three different missing layers, 7, -1 and 9. Layer 7 is used by both a setter
  // and a getter and still warns once. Reads of a missing layer give 0, an empty name or false.
  EXPECT_EQ(log.Count(LogSeverity::Warning), 3) << "one per missing layer";
}

TEST_F(AnimatorFixture, ControllerSwapResetsStatesAndKeepsMatchingParameters) {
  UseCharacter();
  anim->SetBool("Run", true);
  anim->SetFloat("AtkSpeed", 2.5f);
  anim->SetInteger("Skill", 3);
  // Layer 1 does not exist in the next controller, and its weight must not leak into the layer
  // that remains.
  anim->SetLayerWeight(1, 1.0f);
  anim->Update(0.3f);
  ASSERT_TRUE(anim->IsInState(0, "Run"));
  // Run and AtkSpeed keep both name and type, Skill turns from int to float, and Fresh is new. The
  // default state is the second one listed, so starting in Rest cannot come from list order.
  Use(R"({"parameters":[{"name":"Run","type":"bool"},{"name":"AtkSpeed","type":"float"},
      {"name":"Skill","type":"float","default":0.5},{"name":"Fresh","type":"int","default":7}],
    "layers":[{"name":"Only","defaultWeight":0.25,"defaultState":"Rest","states":[{"name":"Go"},{"name":"Rest"}]}]})");
  EXPECT_EQ(anim->layerCount(), 1);
  EXPECT_TRUE(anim->IsInState(0, "Rest"));
  EXPECT_FLOAT_EQ(anim->GetCurrentNormalizedTime(0), 0.0f);
  EXPECT_EQ(anim->GetLayerWeight(0), 0.25f);
  EXPECT_TRUE(anim->GetBool("Run"));
  EXPECT_EQ(anim->GetFloat("AtkSpeed"), 2.5f);
  EXPECT_EQ(anim->GetFloat("Skill"), 0.5f) << "same name, other type: the new default";
  EXPECT_EQ(anim->GetInteger("Fresh"), 7);
  LogCapture log;
  // VictoryValue belonged to the old controller only. Reading it now gives 0 and a warning instead
  // of the earlier value.
  EXPECT_EQ(anim->GetInteger("VictoryValue"), 0);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);

  anim->set_runtimeAnimatorController(nullptr);
  EXPECT_EQ(anim->layerCount(), 0);
  // With no controller there are no layers, and an update has to be harmless.
  anim->Update(0.1f);
  anim->SetBool("Run", true);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Animator on Hero: no controller; parameter \"Run\" ignored"));
}

TEST_F(AnimatorFixture, UnknownParameterWarnsOncePerName) {
  UseCharacter();
  LogCapture log;
  anim->SetBool("Fly", true);
  anim->SetBool("Fly", false);
  EXPECT_FALSE(anim->GetBool("Fly"));
  // The id of a name that has already warned stays silent: names and ids share one record of what
  // was reported.
  anim->SetTrigger(Animator::StringToHash("Fly"));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Animator on Hero: parameter \"Fly\" does not exist"));
  // No name is known for this id, so the message falls back to the number. It counts as a second,
  // separate warning.
  anim->SetInteger(12345, 1);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Animator on Hero: parameter id 12345 does not exist"));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 2);

  // The wrong kind for a real parameter warns once and changes nothing.
  anim->SetFloat("Run", 1.0f);
  // The repeated call adds no warning: the total is 3 after Fly, the bare id and this mismatch.
  anim->SetFloat("Run", 1.0f);
  EXPECT_FALSE(anim->GetBool("Run"));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 3);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Animator on Hero: parameter \"Run\" is a bool, not a float"));
}

// Each kind of parameter is written one way and read the other, by id and by name, so a difference
// between the two lookups would show.
TEST_F(AnimatorFixture, NamesAndIdsReachTheSameParameter) {
  UseCharacter();
  const int run = Animator::StringToHash("Run"), skill = Animator::StringToHash("Skill");
  const int atk = Animator::StringToHash("AtkSpeed"), attack = Animator::StringToHash("Attack");
  anim->SetBool(run, true);
  EXPECT_TRUE(anim->GetBool("Run"));
  anim->SetInteger("Skill", 4);
  EXPECT_EQ(anim->GetInteger(skill), 4);
  anim->SetFloat(atk, 1.5f);
  EXPECT_EQ(anim->GetFloat("AtkSpeed"), 1.5f);
  anim->SetTrigger(attack);
  EXPECT_TRUE(anim->GetTrigger("Attack"));
  anim->ResetTrigger(attack);
  EXPECT_FALSE(anim->GetTrigger("Attack"));
  EXPECT_TRUE(anim->HasParameter(run));
  EXPECT_FALSE(anim->HasParameter(Animator::StringToHash("Fly")));
}

// Nothing calls Update by hand here; the runtime's own step has to reach the Animator.
TEST(AnimatorFrame, AdvancesFromItsBehaviourUpdate) {
  engine::Runtime rt;
  GameObject* go = GameObject::Create("Hero");
  auto* anim = go->AddComponent<Animator>();
  anim->set_runtimeAnimatorController(anim_test::Make(R"({"layers":[{"name":"L","states":[{"name":"A","length":10}]}]})"));
  for (int i = 0; i < 10; ++i) rt.Step(0.1f);
  // Ten steps of 0.1 s on a 10 s clip give 0.1. At speed 2 the next ten add 0.2, which makes 0.3.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.1f, 1e-4);
  anim->speed = 2;
  for (int i = 0; i < 10; ++i) rt.Step(0.1f);
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.3f, 1e-4);
  anim->set_enabled(false);
  rt.Step(0.1f);
  // A disabled Animator keeps its place; it neither advances nor starts over.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.3f, 1e-4);
  anim->set_enabled(true);

  // Paused game time: the scaled animator waits, the unscaled one goes on.
  engine::Time::set_timeScale(0);
  rt.Step(0.1f);
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.3f, 1e-4);
  anim->useUnscaledTime = true;
  rt.Step(0.1f);
  // One unscaled step of 0.1 s at speed 2 is 0.2 s, or 0.02 of the 10 s clip.
  EXPECT_NEAR(anim->GetCurrentNormalizedTime(0), 0.32f, 1e-4);
  // The time scale is static and outlives this runtime; left at 0 it could freeze tests that run
  // later in the same process.
  engine::Time::set_timeScale(1);
}

}  // namespace
