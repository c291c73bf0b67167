#pragma once
// Base of everything that runs inside a state of an FSM. Subclasses override the passes
// they need; the base versions do nothing.
#include <string>
#include <vector>

namespace game {

class FSMState;

class FSMAction {
 public:
  explicit FSMAction(FSMState* owner) : owner_(owner) {}
  /// Leaves every state that still lists this action, so a state never keeps a dangling one.
  virtual ~FSMAction();
  FSMAction(const FSMAction&) = delete;
  FSMAction& operator=(const FSMAction&) = delete;

  /// The state this action was made for (nullptr once that state is gone).
  FSMState* GetOwner() const { return owner_; }

  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnExit() {}

  /// Text form used in the state's warnings: the action's type name.
  virtual std::string ToString() const;

 private:
  friend class FSMState;
  FSMState* owner_;
  std::vector<FSMState*> listedIn_;  ///< states whose action list holds this action
};

}  // namespace game
