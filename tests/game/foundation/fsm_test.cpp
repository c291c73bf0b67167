/*
 * Checks the order in which a state machine calls its actions and how states, transitions and
 * actions are allowed to change. Recorder actions write each call to a shared journal, so a test
 * compares the whole sequence in one go, while a log capture checks the warnings and errors for
 * refused requests. Most tests build on a fixture with two empty states, enter one with Begin and
 * clear the journal, so that only the step under test remains. The last two manage lifetimes by
 * hand, since actions are owned outside the machine and either side may be destroyed first.
 */
#include "game/foundation/fsm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/foundation/fsm_action.h"
#include "game/foundation/fsm_state.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogSeverity;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Writes "<name>.<pass>" to a shared journal; an optional hook runs inside OnUpdate.
class Recorder : public FSMAction {
 public:
  // The journal is borrowed, so it has to outlive the recorder. The owner goes to the base class
  // and need not be the state that later lists the action.
  Recorder(FSMState* owner, std::string name, std::vector<std::string>* journal)
      : FSMAction(owner), name_(std::move(name)), journal_(journal) {}
  void OnEnter() override { Note("Enter"); }
  void OnUpdate() override {
    Note("Update");
    // The note is written before the hook runs, so anything the hook triggers appears after this
    // action's own Update entry.
    if (onUpdate) onUpdate();
  }
  void OnLateUpdate() override { Note("LateUpdate"); }
  void OnFixedUpdate() override { Note("FixedUpdate"); }
  void OnExit() override { Note("Exit"); }
  std::function<void()> onUpdate;

 private:
  void Note(const char* pass) { journal_->push_back(name_ + "." + pass); }
  std::string name_;
  std::vector<std::string>* journal_;
};

class FsmTest : public ::testing::Test {
 protected:
  // States 1 and 2 exist, but none is entered: each test calls Begin itself once its actions are
  // in place, so that their Enter calls are recorded.
  FsmTest() : fsm("Test") {
    a = fsm.AddState(1);
    b = fsm.AddState(2);
  }
  // Owner and listing state are the same here, so adding causes no warning. The fixture keeps
  // ownership; the returned pointer is for setting hooks or removing the action.
  Recorder* Make(FSMState* s, const std::string& name) {
    actions.push_back(std::make_unique<Recorder>(s, name, &journal));
    s->AddAction(actions.back().get());
    return actions.back().get();
  }

  // Declared first and so destroyed last, after the recorders that point to it.
  std::vector<std::string> journal;
  std::vector<std::unique_ptr<Recorder>> actions;  // declared before fsm: outlives it
  FSM fsm;
  FSMState* a = nullptr;
  FSMState* b = nullptr;
};

// A second state with a used id gives null and a warning. The action and the transition set up
// beforehand must survive, and Begin must still reach the first state.
TEST_F(FsmTest, DuplicateStateIsRefusedAndOriginalUntouched) {
  Make(a, "a1");
  a->AddTransition(5, b);
  LogCapture log;
  EXPECT_EQ(fsm.AddState(1), nullptr);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "The FSM already contains: 1"));
  EXPECT_EQ(fsm.GetState(1), a);
  EXPECT_EQ(a->GetActions().size(), 1u);
  EXPECT_EQ(a->GetTransition(5), b);
  fsm.Begin(1);
  EXPECT_THAT(journal, ElementsAre("a1.Enter"));
  EXPECT_EQ(fsm.GetCurrentState(), 1);
}

// A failed Begin leaves the machine without a state; it does not fall back to one that exists.
TEST_F(FsmTest, BeginUnknownStateWarnsAndChangesNothing) {
  Make(a, "a1");
  LogCapture log;
  fsm.Begin(7);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "The FSM doesn't contain: 7"));
  EXPECT_EQ(fsm.GetCurrentState(), FSM::NO_STATE);
  EXPECT_TRUE(journal.empty());
}

// Ticking without a state is allowed and silent, and so is asking for a transition. Sending an
// event is not: it logs the one warning counted below.
TEST_F(FsmTest, NothingRunsBeforeTheFirstState) {
  Make(a, "a1");
  LogCapture log;
  fsm.Tick();
  fsm.LateTick();
  fsm.PhysicsTick();
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(fsm.GetCurrentState(), FSM::NO_STATE);
  EXPECT_EQ(fsm.GetCurrentStateObject(), nullptr);
  EXPECT_EQ(fsm.ResolveTransition(5), nullptr);
  fsm.SendEvent(5);  // no state yet: a warning, no change
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  EXPECT_EQ(fsm.GetCurrentState(), FSM::NO_STATE);
}

// The two actions run in the order they were added, and each kind of tick completes its pass over
// both without touching the other two operations.
TEST_F(FsmTest, EachTickKindRunsItsOwnOperationInOrder) {
  Make(a, "a1");
  Make(a, "a2");
  fsm.Begin(1);
  journal.clear();
  fsm.Tick();
  fsm.LateTick();
  fsm.PhysicsTick();
  EXPECT_THAT(journal, ElementsAre("a1.Update", "a2.Update", "a1.LateUpdate", "a2.LateUpdate", "a1.FixedUpdate",
                                   "a2.FixedUpdate"));
}

// The change takes effect at once, inside the hook. So a3 gets no Update, yet it still gets its
// Exit because it was entered. The new state has only its Enter in this tick; its first Update
// comes with the next one.
TEST_F(FsmTest, ChangingStateFromOnUpdateStopsTheOldStatesPass) {
  Make(a, "a1");
  Recorder* a2 = Make(a, "a2");
  Make(a, "a3");
  Make(b, "b1");
  a2->onUpdate = [&] { fsm.ChangeToState(b); };
  fsm.Begin(1);
  journal.clear();
  fsm.Tick();
  EXPECT_THAT(journal, ElementsAre("a1.Update", "a2.Update", "a1.Exit", "a2.Exit", "a3.Exit", "b1.Enter"));
  journal.clear();
  fsm.Tick();
  EXPECT_THAT(journal, ElementsAre("b1.Update"));
}

// Changing to the state that is already current is a real restart, not a no-op: all exits come
// first, then all enters.
TEST_F(FsmTest, ReenteringTheCurrentStateRunsExitThenEnter) {
  Make(a, "a1");
  Make(a, "a2");
  fsm.Begin(1);
  journal.clear();
  fsm.ChangeToState(a);
  EXPECT_THAT(journal, ElementsAre("a1.Exit", "a2.Exit", "a1.Enter", "a2.Enter"));
  EXPECT_EQ(fsm.GetCurrentState(), 1);
}

// An event without a transition warns and leaves the state alone, with no Exit or Enter. One with
// a transition moves the machine, whether it is sent to the machine or to its current state.
TEST_F(FsmTest, EventsFollowTransitionsOrWarnAndStay) {
  Make(a, "a1");
  Make(b, "b1");
  a->AddTransition(10, b);
  fsm.Begin(1);
  journal.clear();
  LogCapture log;

  fsm.SendEvent(42);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "The current state 1 of FSM Test has no transition for event 42"));
  EXPECT_EQ(fsm.GetCurrentState(), 1);
  EXPECT_TRUE(journal.empty());

  EXPECT_EQ(fsm.ResolveTransition(10), b);
  EXPECT_EQ(fsm.GetCurrentState(), 1);  // resolving never moves

  a->SendEvent(10);  // the state forwards to its machine
  EXPECT_EQ(fsm.GetCurrentState(), 2);
  EXPECT_THAT(journal, ElementsAre("a1.Exit", "b1.Enter"));
}

// Logged as an error, unlike a duplicate state, which is a warning. The event keeps its first
// target.
TEST_F(FsmTest, DuplicateTransitionKeepsTheFirstAndLogsAnError) {
  FSMState* c = fsm.AddState(3);
  a->AddTransition(5, b);
  LogCapture log;
  a->AddTransition(5, c);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "state 1 already contains transition for 5"));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 0);
  EXPECT_EQ(a->GetTransition(5), b);
}

// The pass reads the action list as it goes, so an action appended by a1 is reached in the same
// tick. A pass over a copy of the list would miss it.
TEST_F(FsmTest, ActionsAddedDuringAPassRunInThatPass) {
  Recorder* a1 = Make(a, "a1");
  auto late = std::make_unique<Recorder>(a, "late", &journal);
  fsm.Begin(1);
  journal.clear();
  a1->onUpdate = [&] {
    // Adds only while a1 is alone, so a further update would not try to add the same action twice.
    if (a->GetActions().size() == 1) a->AddAction(late.get());
  };
  fsm.Tick();
  EXPECT_THAT(journal, ElementsAre("a1.Update", "late.Update"));
}

// The removed action has not had its turn yet and must lose it. The pass must also cope with the
// list getting shorter beneath it.
TEST_F(FsmTest, ActionRemovingALaterActionDuringAPassSkipsIt) {
  Recorder* a1 = Make(a, "a1");
  Recorder* a2 = Make(a, "a2");
  fsm.Begin(1);
  journal.clear();
  a1->onUpdate = [&] { a->RemoveAction(a2); };
  fsm.Tick();
  EXPECT_THAT(journal, ElementsAre("a1.Update"));
}

// Ownership is advice, membership is a rule: an action owned by b is added to a with a warning and
// runs like any other, while adding it a second time is refused.
TEST_F(FsmTest, ForeignActionIsAddedWithAWarningAndDuplicatesAreNot) {
  auto foreign = std::make_unique<Recorder>(b, "foreign", &journal);
  LogCapture log;
  a->AddAction(foreign.get());
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "This state doesn't own " + foreign->ToString()));
  EXPECT_THAT(foreign->ToString(), HasSubstr("Recorder"));
  log.Clear();

  a->AddAction(foreign.get());
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "This state already contains " + foreign->ToString()));
  EXPECT_EQ(a->GetActions().size(), 1u);

  log.Clear();
  Make(a, "own");  // owned: silent
  EXPECT_TRUE(log.Lines().empty());

  fsm.Begin(1);
  // The foreign action was added first, so it enters first; who owns an action does not affect the
  // order.
  EXPECT_THAT(journal, ElementsAre("foreign.Enter", "own.Enter"));
}

// Removing only takes the action off the list and does not delete it. A second removal finds
// nothing and returns false.
TEST_F(FsmTest, RemovedActionStopsRunningAndStaysAlive) {
  Recorder* a1 = Make(a, "a1");
  Make(a, "a2");
  fsm.Begin(1);
  EXPECT_TRUE(a->RemoveAction(a1));
  EXPECT_FALSE(a->RemoveAction(a1));
  journal.clear();
  fsm.Tick();
  a1->OnLateUpdate();  // still a live object
  EXPECT_THAT(journal, ElementsAre("a2.Update", "a1.LateUpdate"));
}

// Null and a state of another machine are both refused with one warning each, before any state is
// entered. A null action is not added to the list.
TEST_F(FsmTest, RefusesMissingOrForeignStates) {
  FSM other("Other");
  FSMState* foreign = other.AddState(9);
  LogCapture log;
  fsm.ChangeToState(nullptr);
  fsm.ChangeToState(foreign);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 2);
  EXPECT_EQ(fsm.GetCurrentState(), FSM::NO_STATE);
  a->AddAction(nullptr);
  EXPECT_TRUE(a->GetActions().empty());
}

// The action is listed by its owner a and also by b, which does not own it. Its destruction must
// remove it from both lists, not just from the owner's.
TEST(FsmLifetime, DeletedActionLeavesEveryStateThatListsIt) {
  std::vector<std::string> journal;
  FSM fsm("Life");
  FSMState* a = fsm.AddState(1);
  FSMState* b = fsm.AddState(2);
  auto shared = std::make_unique<Recorder>(a, "shared", &journal);
  // Declared after the machine, so it is destroyed first: the same path that the reset below takes
  // for the shared action.
  Recorder keep(a, "keep", &journal);
  a->AddAction(shared.get());
  b->AddAction(shared.get());
  a->AddAction(&keep);
  shared.reset();
  EXPECT_EQ(a->GetActions().size(), 1u);
  EXPECT_TRUE(b->GetActions().empty());
  // Entering the state calls each listed action, so an entry left behind would be used after its
  // deletion here.
  fsm.Begin(1);
  EXPECT_EQ(journal, std::vector<std::string>{"keep.Enter"});
}

// The reverse order: the machine goes first. Its states must clear the owner in their actions, or
// the action's own destruction would later reach for a state that is gone.
TEST(FsmLifetime, ActionOutlivingItsMachineForgetsItsOwner) {
  std::vector<std::string> journal;
  // Declared outside the inner block, so it is still alive when the machine is destroyed at the
  // closing brace.
  std::unique_ptr<Recorder> action;
  {
    FSM fsm("Short");
    FSMState* a = fsm.AddState(1);
    action = std::make_unique<Recorder>(a, "x", &journal);
    a->AddAction(action.get());
    EXPECT_EQ(action->GetOwner(), a);
  }
  EXPECT_EQ(action->GetOwner(), nullptr);
  action.reset();  // must not touch the destroyed state
  SUCCEED();
}

}  // namespace
}  // namespace game
