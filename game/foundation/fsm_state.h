#pragma once
// A state of an FSM: an identifier, an ordered list of actions and event transitions.
// States are made and owned by their machine (FSM::AddState).
#include <cstdint>
#include <map>
#include <vector>

namespace game {

class FSM;
class FSMAction;

class FSMState {
 public:
  ~FSMState();
  FSMState(const FSMState&) = delete;
  FSMState& operator=(const FSMState&) = delete;

  /// Registers the destination for event `id`; the first registration of an event wins.
  void AddTransition(int32_t id, FSMState* destinationState);
  /// The destination for `eventId`, or nullptr.
  FSMState* GetTransition(int32_t eventId) const;

  /// Appends the action (once); a foreign action is added with a warning.
  void AddAction(FSMAction* action);
  /// Removes the action without destroying it; true when it was listed.
  bool RemoveAction(FSMAction* action);
  const std::vector<FSMAction*>& GetActions() const { return actions_; }

  int32_t GetId() const { return id_; }
  FSM* GetOwner() const { return owner_; }
  /// Forwards to the owning machine's SendEvent.
  void SendEvent(int32_t eventId);

 private:
  friend class FSM;
  friend class FSMAction;
  FSMState(int32_t id, FSM* owner) : id_(id), owner_(owner) {}
  void Forget(FSMAction* action);

  int32_t id_;
  FSM* owner_;
  std::map<int32_t, FSMState*> transitionMap_;
  std::vector<FSMAction*> actions_;
};

}  // namespace game
