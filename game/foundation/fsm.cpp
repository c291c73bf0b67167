/*
 * Runs a state machine in which events pick the next state and each pass calls one FSMAction
 * method on the current state's actions in order. SendEvent looks up the destination and hands it
 * to ChangeToState, which runs the exit pass of the old state before the enter pass of the new
 * one. The machine owns its states, but states do not own their actions. A state's actions_ and an
 * action's listedIn_ mirror each other, so whichever side is destroyed first unlinks itself from
 * the other.
 */
#include "game/foundation/fsm.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/log.h"
#include "game/foundation/fsm_action.h"

namespace game {

// ---- FSMAction ----

FSMAction::~FSMAction() {
  // Copy: Forget edits listedIn_ while we walk it.
  std::vector<FSMState*> states = listedIn_;
  for (FSMState* s : states) s->Forget(this);
}

std::string FSMAction::ToString() const {
  int status = 0;
  // __cxa_demangle hands back a malloc'ed buffer, or null on failure, hence std::free below; the
  // raw type name is used when demangling fails.
  char* dem = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && dem ? dem : typeid(*this).name();
  std::free(dem);
  return out;
}

// ---- FSMState ----

FSMState::~FSMState() {
  // Actions outlive states they were attached to; let them drop their links.
  for (FSMAction* a : actions_) {
    // Without this erase, a later ~FSMAction would call Forget on a state that no longer exists.
    auto& l = a->listedIn_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    if (a->owner_ == this) a->owner_ = nullptr;
  }
}

void FSMState::AddTransition(int32_t id, FSMState* destinationState) {
  if (!destinationState) {
    engine::Log::Error("state " + std::to_string(id_) + " got no destination for transition " + std::to_string(id));
    return;
  }
  // emplace leaves an existing entry alone: registering event 3 to state A and then to state B
  // logs an error and keeps A.
  auto [it, added] = transitionMap_.emplace(id, destinationState);
  if (!added)
    engine::Log::Error("state " + std::to_string(id_) + " already contains transition for " + std::to_string(id));
}

FSMState* FSMState::GetTransition(int32_t eventId) const {
  auto it = transitionMap_.find(eventId);
  return it == transitionMap_.end() ? nullptr : it->second;
}

void FSMState::AddAction(FSMAction* action) {
  if (!action) {
    engine::Log::Warning("state " + std::to_string(id_) + " was given no action to add");
    return;
  }
  // Keeping entries unique means a removal has a single entry to erase, here and in the action's
  // listedIn_.
  if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) {
    engine::Log::Warning("This state already contains " + action->ToString());
    return;
  }
  if (action->GetOwner() != this) engine::Log::Warning("This state doesn't own " + action->ToString());
  actions_.push_back(action);
  // Back link through which ~FSMAction finds this state; it has to change together with actions_,
  // as RemoveAction does.
  action->listedIn_.push_back(this);
}

bool FSMState::RemoveAction(FSMAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return false;
  actions_.erase(it);
  auto& l = action->listedIn_;
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  return true;
}

void FSMState::Forget(FSMAction* action) { RemoveAction(action); }

void FSMState::SendEvent(int32_t eventId) {
  if (owner_) owner_->SendEvent(eventId);
}

// ---- FSM ----

const StateActionProcessor FSM::enterProcessor_{&FSMAction::OnEnter};
const StateActionProcessor FSM::updateProcessor_{&FSMAction::OnUpdate};
const StateActionProcessor FSM::lateUpdateProcessor_{&FSMAction::OnLateUpdate};
const StateActionProcessor FSM::fixedUpdateProcessor_{&FSMAction::OnFixedUpdate};

FSM::FSM(std::string name) : name_(std::move(name)) {}

FSM::~FSM() = default;

FSMState* FSM::AddState(int32_t id) {
  if (stateMap_.count(id)) {
    engine::Log::Warning("The FSM already contains: " + std::to_string(id));
    return nullptr;
  }
  // The constructor is private and open to FSM as a friend, so std::make_unique could not call it;
  // the map takes ownership on the next line.
  FSMState* s = new FSMState(id, this);
  stateMap_.emplace(id, std::unique_ptr<FSMState>(s));
  return s;
}

FSMState* FSM::GetState(int32_t id) const {
  auto it = stateMap_.find(id);
  return it == stateMap_.end() ? nullptr : it->second.get();
}

void FSM::Begin(int32_t stateId) {
  FSMState* s = GetState(stateId);
  if (!s) {
    engine::Log::Warning("The FSM doesn't contain: " + std::to_string(stateId));
    return;
  }
  ChangeToState(s);
}

void FSM::ChangeToState(FSMState* state) {
  // A missing or foreign state would leave the machine pointing at something it cannot
  // tick safely, so it is refused.
  if (!state) {
    engine::Log::Warning("FSM " + name_ + " was asked to enter no state");
    return;
  }
  if (state->GetOwner() != this) {
    engine::Log::Warning("FSM " + name_ + " doesn't own state " + std::to_string(state->GetId()));
    return;
  }
  // Exit actions run while the old state is still current. Entering the state that is already
  // current is a full change too, with its exit pass followed by its enter pass.
  if (currentState_) {
    const StateActionProcessor exitProcessor{&FSMAction::OnExit};
    ProcessStateAction(currentState_, exitProcessor);
  }
  currentState_ = state;
  // currentState_ is already the new state here, so an event sent by an enter action is looked up
  // in the new state's transitions.
  ProcessStateAction(currentState_, enterProcessor_);
}

void FSM::Tick() {
  if (currentState_) ProcessStateAction(currentState_, updateProcessor_);
}

void FSM::LateTick() {
  if (currentState_) ProcessStateAction(currentState_, lateUpdateProcessor_);
}

void FSM::PhysicsTick() {
  if (currentState_) ProcessStateAction(currentState_, fixedUpdateProcessor_);
}

void FSM::SendEvent(int32_t eventId) {
  if (!currentState_) {
    engine::Log::Warning("FSM " + name_ + " has no current state for event " + std::to_string(eventId));
    return;
  }
  if (FSMState* dest = currentState_->GetTransition(eventId)) {
    ChangeToState(dest);
    return;
  }
  engine::Log::Warning("The current state " + std::to_string(currentState_->GetId()) + " of FSM " + name_ +
                       " has no transition for event " + std::to_string(eventId));
}

FSMState* FSM::ResolveTransition(int32_t eventId) const {
  return currentState_ ? currentState_->GetTransition(eventId) : nullptr;
}

void FSM::ProcessStateAction(FSMState* state, const StateActionProcessor& processor) {
  const std::vector<FSMAction*>& actions = state->actions_;
  if (actions.empty()) return;
  FSMState* remembered = currentState_;
  // By index and re-reading the size: actions may be added or removed by the pass itself.
  for (size_t i = 0; i < actions.size(); ++i) {
    // If the second of three actions sends an event that moves the machine from state 1 to state
    // 2, that change runs to its end inside the call; the loop then finds another current state
    // and the third action is not called.
    if (currentState_ != remembered) return;
    processor(*actions[i]);
  }
}

}  // namespace game
