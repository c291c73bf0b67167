#pragma once
// The callable an FSM pass applies to each action of a state: it calls one of the action's
// virtual operations. A plain value (a member pointer), so making or calling one never allocates.
#include "game/foundation/fsm_action.h"

namespace game {

class StateActionProcessor {
 public:
  using Operation = void (FSMAction::*)();
  explicit constexpr StateActionProcessor(Operation operation) : operation_(operation) {}
  void operator()(FSMAction& action) const { (action.*operation_)(); }

 private:
  Operation operation_;
};

}  // namespace game
