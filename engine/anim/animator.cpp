/*
 * Plays an animator controller's states, one current state per layer. An update takes the layers
 * in order: it advances the layer's clock, fires the events the clock passed, then tests
 * transitions over the same interval, so a state's events go out before it is left. Parameter
 * values sit in params_ and layer states in layers_, both indexed like the controller's own lists,
 * which is why setting a controller rebuilds them. Event callbacks may destroy the animator, swap
 * its controller or change state; a handle and two serial numbers tell the running update which of
 * these happened.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

// GetCurrentStateName returns a reference, so its missing-layer case needs a string that outlives
// the call.
const std::string EMPTY_NAME;

const char* ParameterTypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

std::string Describe(int id, std::string_view name) {
  return name.empty() ? "id " + std::to_string(id) : "\"" + std::string(name) + "\"";
}

// Layer clocks run on without wrapping, so the phase is worked out here. With length 2 and time 5,
// a looping state gives 0.5 and a non-looping one stays at 1. The length must be above zero.
double PosePhase(const AnimatorState& s, double time) {
  double n = time / s.length;
  if (s.loop) return n - std::floor(n);
  return std::clamp(n, 0.0, 1.0);
}

}  // namespace

// Logs each pair of kind and key once per animator, so a bad call made every frame does not flood
// the log. Swapping the controller does not clear the list.
void Animator::Warn(WarnKind kind, int key, const std::string& text) const {
  // The key passes through uint32_t first; a negative one would otherwise extend its sign over the
  // kind in the upper half.
  uint64_t k = (static_cast<uint64_t>(kind) << 32) | static_cast<uint32_t>(key);
  if (std::find(warned_.begin(), warned_.end(), k) != warned_.end()) return;
  warned_.push_back(k);
  std::string owner = gameObject() ? gameObject()->name : std::string("?");
  Log::Warning("Animator on " + owner + ": " + text);
}

// New values are gathered before controller_ is replaced, because the old controller is needed to
// find where each old value sits. Every layer restarts at its default state and weight, even when
// the same controller is set again.
void Animator::set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
  std::vector<ParamValue> values;
  if (controller) {
    values.resize(controller->parameters.size());
    for (size_t i = 0; i < controller->parameters.size(); ++i) {
      const AnimatorParameter& p = controller->parameters[i];
      ParamValue& v = values[i];
      v.f = p.defaultFloat;
      v.i = p.defaultInt;
      v.b = p.defaultBool;
      if (!controller_) continue;
      int old = controller_->FindParameter(p.nameHash);
      // A value carries over only if the old controller had the same name hash with the same type;
      // otherwise the default stays.
      if (old >= 0 && controller_->parameters[old].type == p.type) v = params_[old];
    }
  }
  controller_ = std::move(controller);
  params_ = std::move(values);
  layers_.clear();
  if (controller_) {
    layers_.resize(controller_->layers.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
      layers_[i].weight = controller_->layers[i].defaultWeight;
      Enter(layers_[i], controller_->layers[i].defaultState, 0.0, 0.0f);
    }
  }
  // Rebuilt layers start their own serials afresh, so those cannot reveal a swap. This one can,
  // and FireEvents checks it after each callback.
  ++controllerSerial_;
}

// Common gate for the typed setters and getters. On -1 a setter does nothing and a getter returns
// zero or false.
int Animator::Lookup(int id, AnimatorParameterType type, std::string_view name) const {
  if (!controller_) {
    Warn(WarnKind::NoController, 0, "no controller; parameter " + Describe(id, name) + " ignored");
    return -1;
  }
  int idx = controller_->FindParameter(id);
  if (idx < 0) {
    Warn(WarnKind::Parameter, id, "parameter " + Describe(id, name) + " does not exist");
    return -1;
  }
  AnimatorParameterType actual = controller_->parameters[idx].type;
  // Bools and triggers share the field b, so this check is what stops SetBool from raising a
  // trigger.
  if (actual != type) {
    Warn(WarnKind::Type, id,
         "parameter " + Describe(id, name) + " is a " + ParameterTypeName(actual) + ", not a " + ParameterTypeName(type));
    return -1;
  }
  return idx;
}

void Animator::SetBool(int id, bool value, std::string_view name) {
  if (int i = Lookup(id, AnimatorParameterType::Bool, name); i >= 0) params_[i].b = value;
}
bool Animator::GetBool(int id, std::string_view name) const {
  int i = Lookup(id, AnimatorParameterType::Bool, name);
  return i >= 0 && params_[i].b;
}
void Animator::SetInteger(int id, int value, std::string_view name) {
  if (int i = Lookup(id, AnimatorParameterType::Int, name); i >= 0) params_[i].i = value;
}
int Animator::GetInteger(int id, std::string_view name) const {
  int i = Lookup(id, AnimatorParameterType::Int, name);
  return i >= 0 ? params_[i].i : 0;
}
void Animator::SetFloat(int id, float value, std::string_view name) {
  if (int i = Lookup(id, AnimatorParameterType::Float, name); i >= 0) params_[i].f = value;
}
float Animator::GetFloat(int id, std::string_view name) const {
  int i = Lookup(id, AnimatorParameterType::Float, name);
  return i >= 0 ? params_[i].f : 0.0f;
}
// A raised trigger stays up across updates until a transition that tests it is taken, or until it
// is set to false here.
void Animator::SetTriggerValue(int id, bool value, std::string_view name) {
  if (int i = Lookup(id, AnimatorParameterType::Trigger, name); i >= 0) params_[i].b = value;
}
bool Animator::GetTrigger(std::string_view name) const {
  int i = Lookup(StringToHash(name), AnimatorParameterType::Trigger, name);
  return i >= 0 && params_[i].b;
}
bool Animator::HasParameter(int id) const { return controller_ && controller_->FindParameter(id) >= 0; }

const Animator::LayerState* Animator::Layer(int layer) const {
  if (layer >= 0 && layer < layerCount()) return &layers_[layer];
  Warn(WarnKind::Layer, layer, "layer " + std::to_string(layer) + " does not exist");
  return nullptr;
}

int Animator::GetLayerIndex(std::string_view name) const {
  if (!controller_) return -1;
  for (int i = 0; i < layerCount(); ++i)
    if (controller_->layers[i].name == name) return i;
  return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!Layer(layer)) return;
  // Non-finite weights become 0 before clamping, so even positive infinity gives 0 and not 1.
  layers_[layer].weight = std::isfinite(weight) ? Mathf::Clamp01(weight) : 0.0f;
}
float Animator::GetLayerWeight(int layer) const {
  const LayerState* l = Layer(layer);
  return l ? l->weight : 0.0f;
}

const std::string& Animator::GetCurrentStateName(int layer) const {
  const LayerState* l = Layer(layer);
  return l ? controller_->layers[layer].states[l->state].name : EMPTY_NAME;
}
bool Animator::IsInState(int layer, std::string_view stateName) const {
  const LayerState* l = Layer(layer);
  return l && controller_->layers[layer].states[l->state].nameHash == StringToHash(stateName);
}
bool Animator::IsInTransition(int layer) const {
  const LayerState* l = Layer(layer);
  return l && l->previous >= 0;
}
// Counts whole loops too: time 5 in a state of length 2 gives 2.5, where currentPose gives 0.5 for
// a looping state.
float Animator::GetCurrentNormalizedTime(int layer) const {
  const LayerState* l = Layer(layer);
  if (!l) return 0.0f;
  return static_cast<float>(l->time / controller_->layers[layer].states[l->state].length);
}

AnimatorPose Animator::currentPose(int layer) const {
  AnimatorPose p;
  const LayerState* l = Layer(layer);
  if (!l) return p;
  const AnimatorLayer& def = controller_->layers[layer];
  const AnimatorState& s = def.states[l->state];
  p.state = s.name;
  p.pose = s.pose;
  p.normalizedTime = static_cast<float>(PosePhase(s, l->time));
  p.layerWeight = l->weight;
  if (l->previous >= 0) {
    const AnimatorState& prev = def.states[l->previous];
    p.previousState = prev.name;
    p.previousPose = prev.pose;
    p.previousNormalizedTime = static_cast<float>(PosePhase(prev, l->previousTime));
    // The share of the state being left falls from 1 to 0: 0.1 s into a 0.4 s blend it is 0.75.
    // The divisor is above zero because Enter sets previous only for a positive blend.
    p.previousWeight = 1.0f - Mathf::Clamp01(l->blendElapsed / l->blendDuration);
  }
  return p;
}

// Starts a state on a layer. A blend begun during another blend keeps only the current state as
// the one to leave; a cut, with blend 0, drops any blend in progress.
void Animator::Enter(LayerState& l, int state, double time, float blend) {
  if (blend > 0) {
    l.previous = l.state;
    l.previousTime = l.time;
    l.blendElapsed = 0;
    l.blendDuration = blend;
  } else {
    l.previous = -1;
  }
  l.state = state;
  l.time = time;
  // Lets an event placed exactly at the start time fire on the next step, which would otherwise
  // look only past that time.
  l.includeStart = true;
  // Rises even when the same state is entered again, so StepLayer notices a restart as well.
  ++l.serial;
}

// A negative layer searches all layers in order and plays the state on the first one that has it.
// The change is a cut, and the state's events wait for the next update.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!controller_) {
    Warn(WarnKind::NoController, 0, "no controller; cannot play \"" + std::string(stateName) + "\"");
    return;
  }
  int hash = StringToHash(stateName);
  int first = layer < 0 ? 0 : layer, last = layer < 0 ? layerCount() - 1 : layer;
  if (layer >= 0 && !Layer(layer)) return;
  for (int li = first; li <= last; ++li) {
    int s = controller_->layers[li].FindState(hash);
    if (s < 0) continue;
    float n = std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f;
    Enter(layers_[li], s, static_cast<double>(n) * controller_->layers[li].states[s].length, 0.0f);
    return;
  }
  Warn(WarnKind::State, hash, "state \"" + std::string(stateName) + "\" does not exist");
}

// Negative, zero and non-finite rates all give 0, so a layer's clock never runs backwards;
// FireEvents relies on that.
double Animator::Rate(const AnimatorState& s) const {
  double r = static_cast<double>(s.speed);
  if (s.speedParameter >= 0) r *= params_[s.speedParameter].f;
  return std::isfinite(r) && r > 0 ? r : 0.0;
}

void Animator::Update() { Update(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void Animator::Update(float deltaTime) {
  if (!controller_) return;
  // Keeps the states alive should an event callback swap the controller.
  std::shared_ptr<const AnimatorController> hold = controller_;
  // A bad or zero delta becomes 0 but the layers are still stepped, so a paused animator can fire
  // start events and take transitions.
  float dt = std::isfinite(deltaTime) && deltaTime > 0 ? deltaTime : 0.0f;
  dt *= std::isfinite(speed) && speed > 0 ? speed : 0.0f;
  // A false result can mean this object is gone, so the loop must return without touching another
  // member.
  for (int li = 0; li < layerCount(); ++li)
    if (!StepLayer(li, dt)) return;
}

bool Animator::StepLayer(int li, float dt) {
  const AnimatorLayer& def = controller_->layers[li];
  LayerState& l = layers_[li];
  const AnimatorState& s = def.states[l.state];
  double from = l.time;
  double to = from + dt * Rate(s);
  // Stored before the events fire; writing it afterwards would overwrite the time set by a
  // callback that calls Play.
  l.time = to;
  if (l.previous >= 0) {
    l.previousTime += dt * Rate(def.states[l.previous]);
    l.blendElapsed += dt;
    if (l.blendElapsed >= l.blendDuration) l.previous = -1;
  }
  bool includeFrom = l.includeStart;
  // Cleared before the callbacks, because a callback that enters a state sets it again for that
  // state.
  l.includeStart = false;
  uint32_t serial = l.serial;
  if (!FireEvents(li, s, from, to, includeFrom)) return false;
  // A callback that changed the state already chose what plays next.
  if (layers_[li].serial != serial) return true;
  CheckTransitions(li, from / s.length, to / s.length);
  return true;
}

// Returns false only when the animator is gone or its controller was swapped. A mere state change
// ends the pass with true, and StepLayer sees it by the layer serial.
bool Animator::FireEvents(int li, const AnimatorState& s, double from, double to, bool includeFrom) {
  if (s.events.empty() || (to <= from && !includeFrom)) return true;
  Handle self = GetHandle();
  uint32_t controllerSerial = controllerSerial_;
  uint32_t serial = layers_[li].serial;
  // Returns false to stop the pass: this Animator is gone or its state moved under us.
  auto fire = [&](const std::string& name) {
    onEvent.Invoke(name);
    // The handle is resolved first, since reading controllerSerial_ of a destroyed animator would
    // touch freed memory.
    if (!Object::Resolve(self) || controllerSerial_ != controllerSerial) return false;
    GameObject* go = gameObject();
    // Index loop: a receiver may add components while we walk them.
    for (size_t i = 0; go && i < go->components().size(); ++i) {
      Component* c = go->components()[i].get();
      if (c->IsDestroyRequested()) continue;
      if (auto* r = dynamic_cast<AnimationEventReceiver*>(c)) {
        r->OnAnimationEvent(name);
        if (!Object::Resolve(self) || controllerSerial_ != controllerSerial) return false;
      }
    }
    // Tested only after the receivers have been walked, so a state change made by one does not
    // keep the event from the others.
    return layers_[li].serial == serial;
  };
  // The interval leaves out its start and includes its end, so an event at 0.4 fires in the step
  // from 0.2 to 0.4 and not again in the next.
  auto inRange = [&](double t) { return (includeFrom ? t >= from : t > from) && t <= to; };

  if (!s.loop) {
    for (const AnimationEventDef& e : s.events)
      if (inRange(e.time) && !fire(e.name)) return Object::Resolve(self) && controllerSerial_ == controllerSerial;
    return true;
  }
  double len = s.length;
  int64_t firstLoop = static_cast<int64_t>(std::floor(from / len));
  int64_t lastLoop = static_cast<int64_t>(std::floor(to / len));
  // After a very long step only the latest loops are replayed, and events of older ones are
  // dropped.
  firstLoop = std::max(firstLoop, lastLoop - MAX_EVENT_LOOPS);
  for (int64_t n = firstLoop; n <= lastLoop; ++n) {
    for (const AnimationEventDef& e : s.events) {
      // Puts the event on the unwrapped clock. With length 2, an event at 0.5 and a step from 1.5
      // to 4.6, the candidates are 0.5, 2.5 and 4.5, and the last two fire.
      double t = static_cast<double>(n) * len + e.time;
      if (inRange(t) && !fire(e.name)) return Object::Resolve(self) && controllerSerial_ == controllerSerial;
    }
  }
  return true;
}

// The exit time, if used, and every condition must hold; a transition with neither passes at once.
bool Animator::Passes(const AnimatorTransition& t, const AnimatorState& from, double prevN, double nowN) const {
  if (t.hasExitTime) {
    bool reached;
    if (!from.loop || t.exitTime >= 1.0f) {
      reached = nowN >= t.exitTime;
    } else {
      // Looping clips reach a fractional exit time once per loop; a long frame may wrap past it.
      double frac = nowN - std::floor(nowN);
      // With exit time 0.75, a step from 0.7 to 1.1 leaves a fraction of 0.1, but the whole part
      // rose from 0 to 1, so the exit time was passed.
      reached = frac >= t.exitTime || std::floor(nowN) > std::floor(prevN);
    }
    if (!reached) return false;
  }
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = params_[c.parameter];
    bool isInt = controller_->parameters[c.parameter].type == AnimatorParameterType::Int;
    double x = isInt ? static_cast<double>(v.i) : static_cast<double>(v.f);
    double th = c.threshold;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::True:
      case AnimatorConditionMode::Set: ok = v.b; break;
      case AnimatorConditionMode::False: ok = !v.b; break;
      case AnimatorConditionMode::Greater: ok = x > th; break;
      case AnimatorConditionMode::Less: ok = x < th; break;
      case AnimatorConditionMode::Equals: ok = x == th; break;
      case AnimatorConditionMode::NotEqual: ok = x != th; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Takes at most one transition per layer and step. Those from any state sit at the front of the
// list and win over the state's own; within each range the first that passes is taken.
void Animator::CheckTransitions(int li, double prevN, double nowN) {
  const AnimatorLayer& def = controller_->layers[li];
  LayerState& l = layers_[li];
  const AnimatorState& s = def.states[l.state];
  auto tryRange = [&](int begin, int end, bool any) {
    for (int i = begin; i < end; ++i) {
      const AnimatorTransition& t = def.transitions[i];
      if (any && t.to == l.state && !t.canTransitionToSelf) continue;
      if (!Passes(t, s, prevN, nowN)) continue;
      // Triggers are used up only once the whole transition has passed, so one still waiting for
      // an exit time stays raised. Layers share the parameters, so a later layer no longer sees a
      // trigger used here.
      for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorConditionMode::Set) params_[c.parameter].b = false;
      Enter(l, t.to, 0.0, t.duration);
      return true;
    }
    return false;
  };
  if (tryRange(0, def.anyTransitionCount, true)) return;
  tryRange(s.firstTransition, s.firstTransition + s.transitionCount, false);
}

}  // namespace engine
