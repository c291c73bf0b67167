#pragma once
// A small finite-state machine. States are identifiers with ordered actions and event
// transitions; all behaviour lives in the actions. The owner ticks it; it has no thread.
//
// A pass (enter, per frame, late frame, physics step, exit) walks the current state's
// actions by index and stops as soon as an action changes the machine's state; actions
// appended during a pass after the current index still run in that pass.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/foundation/fsm_state.h"
#include "game/foundation/state_action_processor.h"

namespace game {

class FSM {
 public:
  /// Answer of GetCurrentState before any state was entered.
  static constexpr int32_t NO_STATE = -1;

  explicit FSM(std::string name);
  virtual ~FSM();
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;

  const std::string& Name() const { return name_; }

  /// Creates and registers a state; nullptr (and a warning) when the id is taken.
  FSMState* AddState(int32_t id);
  /// The registered state with this id, or nullptr.
  FSMState* GetState(int32_t id) const;
  /// Enters the registered state `stateId`; warns and changes nothing when it is unknown.
  void Begin(int32_t stateId);
  /// Runs the exit pass of the current state (if any), makes `state` current, runs its enter pass.
  void ChangeToState(FSMState* state);

  void Tick();
  void LateTick();
  void PhysicsTick();

  /// Follows the current state's transition for `eventId`, or warns and stays.
  void SendEvent(int32_t eventId);
  /// The destination for `eventId` from the current state, or nullptr; never changes state.
  FSMState* ResolveTransition(int32_t eventId) const;
  /// Identifier of the current state, or NO_STATE before the first state was entered.
  int32_t GetCurrentState() const { return currentState_ ? currentState_->GetId() : NO_STATE; }
  /// The current state, or nullptr before the first state was entered.
  FSMState* GetCurrentStateObject() const { return currentState_; }

 private:
  void ProcessStateAction(FSMState* state, const StateActionProcessor& processor);

  // Shared by every machine so ticking never makes a callable; the exit pass makes its own.
  static const StateActionProcessor enterProcessor_;
  static const StateActionProcessor updateProcessor_;
  static const StateActionProcessor lateUpdateProcessor_;
  static const StateActionProcessor fixedUpdateProcessor_;

  std::string name_;
  FSMState* currentState_ = nullptr;
  std::map<int32_t, std::unique_ptr<FSMState>> stateMap_;
};

}  // namespace game
