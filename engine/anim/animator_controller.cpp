/*
 * Turns an animator controller description in JSON into the index-linked structure that playback
 * reads. FromJson walks the document top down, and a strict parser for each kind of object checks
 * it and swaps names for array indices through their hashes. Order matters: parameters come before
 * layers, and within a layer states come before transitions, because each step looks up names
 * stored by the one before. The first broken rule throws, and FromJson turns that into a null
 * result plus a message holding the path of the offending member. LoadFile adds file reading, JSON
 * parsing and a fallback name on top.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Content errors unwind to FromJson, which turns them into the error text.
struct LoadError {
  // Does not derive from std::exception, so FromJson needs a catch clause of its own for it.
  std::string text;
};

// Being noreturn lets callers use a pointer right after a null check, and lets value-returning
// functions and switch cases end in Fail without a return or break.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw LoadError{where + ": " + what}; }

// Builds the path shown in errors. An empty `where` stands for the document root, so "name" stays
// "name" there, while "layers[1]" with "name" gives "layers[1].name".
std::string Member(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
std::string Item(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

// Rejects non-objects and unexpected members before the caller reads any field. A new content
// member must be added to the caller's allowed list as well as being read, or files that use it
// stop loading.
void CheckObject(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) Fail(where.empty() ? "controller" : where, "must be an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (!k.empty() && k[0] == '_') continue;
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; });
    if (!known) Fail(Member(where, k.c_str()), "unknown member");
  }
}

// The pointer refers into `j`, so it is valid only while the document lives. A member that is
// present but null still returns a pointer and then fails the caller's type check, so null does
// not count as absent.
const Json* Find(const Json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

std::string ReadName(const Json& j, const std::string& where) {
  const Json* v = Find(j, "name");
  if (!v) Fail(Member(where, "name"), "missing");
  if (!v->is_string() || v->get_ref<const std::string&>().empty())
    Fail(Member(where, "name"), "must be a non-empty string");
  return v->get<std::string>();
}

// `lo` is an inclusive lower bound on the value before it is narrowed to float. There is no upper
// bound, so callers that need one, or a strict minimum, check the result themselves. `def` is
// returned as is, without being checked against `lo`.
float ReadFloat(const Json& j, const char* key, const std::string& where, float def, float lo) {
  const Json* v = Find(j, key);
  if (!v) return def;
  if (!v->is_number()) Fail(Member(where, key), "must be a number");
  double d = v->get<double>();
  if (!std::isfinite(d)) Fail(Member(where, key), "must be finite");
  if (d < lo) Fail(Member(where, key), lo == 0 ? "must be >= 0" : "out of range");
  return static_cast<float>(d);
}

bool ReadBool(const Json& j, const char* key, const std::string& where, bool def) {
  const Json* v = Find(j, key);
  if (!v) return def;
  if (!v->is_boolean()) Fail(Member(where, key), "must be true or false");
  return v->get<bool>();
}

// Returns a reference in both cases: into `j`, or to a shared empty array when an optional member
// is absent. That array is static so the reference outlives the call, and callers can loop over
// the result without a special case.
const Json& ReadArray(const Json& j, const char* key, const std::string& where, bool required) {
  static const Json empty = Json::array();
  const Json* v = Find(j, key);
  if (!v) {
    if (required) Fail(Member(where, key), "missing");
    return empty;
  }
  if (!v->is_array()) Fail(Member(where, key), "must be an array");
  return *v;
}

AnimatorParameterType ParseType(const Json& j, const std::string& where) {
  const Json* v = Find(j, "type");
  if (!v) Fail(Member(where, "type"), "missing");
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    if (s == "float") return AnimatorParameterType::Float;
    if (s == "int") return AnimatorParameterType::Int;
    if (s == "bool") return AnimatorParameterType::Bool;
    if (s == "trigger") return AnimatorParameterType::Trigger;
  }
  // Reached both for an unknown word and for a value that is not a string, so the two share one
  // message.
  Fail(Member(where, "type"), "must be \"bool\", \"int\", \"float\" or \"trigger\"");
}

AnimatorParameter ParseParameter(const Json& j, const std::string& where) {
  CheckObject(j, where, {"name", "type", "default"});
  AnimatorParameter p;
  p.name = ReadName(j, where);
  p.nameHash = AnimatorHash(p.name);
  p.type = ParseType(j, where);
  const Json* d = Find(j, "default");
  // Without a default the values set in AnimatorParameter stand: 0, 0 and false.
  if (!d) return p;
  std::string at = Member(where, "default");
  switch (p.type) {
    case AnimatorParameterType::Float:
      if (!d->is_number() || !std::isfinite(d->get<double>())) Fail(at, "must be a number");
      p.defaultFloat = d->get<float>();
      break;
    case AnimatorParameterType::Int:
      // Tests how the number is written, not its value: 3 passes, while 3.0 is stored as floating
      // point and is refused.
      if (!d->is_number_integer()) Fail(at, "must be an integer");
      if (d->get<int64_t>() < INT32_MIN || d->get<int64_t>() > INT32_MAX) Fail(at, "out of range");
      p.defaultInt = d->get<int>();
      break;
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
      if (!d->is_boolean()) Fail(at, "must be true or false");
      p.defaultBool = d->get<bool>();
      break;
  }
  return p;
}

// Matches the text against AnimatorPoseKindName, so names are spelled in one place for both
// directions. The loop relies on the enumerators being consecutive with Action last: a kind added
// after Action would never be matched, and the list in the error text has to be kept in step by
// hand.
AnimatorPoseKind ParsePose(const Json& j, const std::string& where) {
  const Json* v = Find(j, "pose");
  if (!v) return AnimatorPoseKind::None;
  if (v->is_string()) {
    for (int k = 0; k <= static_cast<int>(AnimatorPoseKind::Action); ++k) {
      auto kind = static_cast<AnimatorPoseKind>(k);
      if (v->get_ref<const std::string&>() == AnimatorPoseKindName(kind)) return kind;
    }
  }
  Fail(Member(where, "pose"),
       "must be one of none, idle, run, attack, fall, rise, jump, victory, taunt, tremble, action");
}

// The parameter's type decides which modes are legal, so the caller must resolve the parameter
// first. Bool and trigger conditions may leave the mode out, but number conditions have no natural
// default and must state one.
AnimatorConditionMode ParseMode(const Json& j, const std::string& where, AnimatorParameterType type) {
  const Json* v = Find(j, "mode");
  std::string at = Member(where, "mode");
  if (!v) {
    if (type == AnimatorParameterType::Trigger) return AnimatorConditionMode::Set;
    if (type == AnimatorParameterType::Bool) return AnimatorConditionMode::True;
    Fail(at, "missing (Greater, Less, Equals or NotEqual)");
  }
  // A mode that is not a string becomes empty text, which matches no mode and so ends in the error
  // for the parameter's type.
  std::string s = v->is_string() ? v->get<std::string>() : std::string();
  switch (type) {
    case AnimatorParameterType::Trigger:
      if (s == "Set") return AnimatorConditionMode::Set;
      Fail(at, "a trigger condition takes only \"Set\"");
    case AnimatorParameterType::Bool:
      if (s == "True") return AnimatorConditionMode::True;
      if (s == "False") return AnimatorConditionMode::False;
      Fail(at, "a bool condition takes \"True\" or \"False\"");
    case AnimatorParameterType::Int:
    case AnimatorParameterType::Float:
      if (s == "Greater") return AnimatorConditionMode::Greater;
      if (s == "Less") return AnimatorConditionMode::Less;
      if (s == "Equals") return AnimatorConditionMode::Equals;
      if (s == "NotEqual") return AnimatorConditionMode::NotEqual;
      Fail(at, "a number condition takes Greater, Less, Equals or NotEqual");
  }
  Fail(at, "invalid");
}

// Works only once the layer's states are filled in, since it searches that list. The result is an
// index, so the states must not be reordered afterwards.
int StateByName(const AnimatorLayer& layer, const Json& v, const std::string& at) {
  if (!v.is_string()) Fail(at, "must be a state name");
  int s = layer.FindState(AnimatorHash(v.get_ref<const std::string&>()));
  if (s < 0) Fail(at, "unknown state \"" + v.get<std::string>() + "\"");
  return s;
}

AnimatorCondition ParseCondition(const Json& j, const std::string& where, const AnimatorController& c) {
  CheckObject(j, where, {"parameter", "mode", "value"});
  const Json* p = Find(j, "parameter");
  std::string at = Member(where, "parameter");
  if (!p) Fail(at, "missing");
  if (!p->is_string()) Fail(at, "must be a parameter name");
  AnimatorCondition cond;
  // Stores an index rather than the name, which ties the condition to the order of the
  // controller's parameter list.
  cond.parameter = c.FindParameter(AnimatorHash(p->get_ref<const std::string&>()));
  if (cond.parameter < 0) Fail(at, "unknown parameter \"" + p->get<std::string>() + "\"");
  AnimatorParameterType type = c.parameters[cond.parameter].type;
  cond.mode = ParseMode(j, where, type);
  const Json* v = Find(j, "value");
  bool numeric = type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
  if (!numeric) {
    // A stray value on a bool or trigger condition is an error instead of being ignored, so a
    // mistaken condition shows up at load.
    if (v) Fail(Member(where, "value"), "only number conditions take a value");
    return cond;
  }
  if (!v) Fail(Member(where, "value"), "missing");
  // Checked here because ReadFloat would accept 1.5, a number no int parameter can equal.
  if (type == AnimatorParameterType::Int && !v->is_number_integer())
    Fail(Member(where, "value"), "must be an integer for an int parameter");
  // A bound of minus infinity switches off the minimum, so negative thresholds are allowed. The
  // default of 0 is never used, as the value is known to be present.
  cond.threshold = ReadFloat(j, "value", where, 0, -INFINITY);
  return cond;
}

AnimatorState ParseState(const Json& j, const std::string& where, const AnimatorController& c) {
  CheckObject(j, where, {"name", "length", "loop", "speed", "speedParameter", "pose", "events"});
  AnimatorState s;
  s.name = ReadName(j, where);
  s.nameHash = AnimatorHash(s.name);
  s.length = ReadFloat(j, "length", where, 1.0f, 0);
  // ReadFloat lets 0 through, but a clip needs a positive length. Testing after the narrowing to
  // float also catches a tiny positive number that rounds to 0.
  if (!(s.length > 0)) Fail(Member(where, "length"), "must be > 0");
  s.loop = ReadBool(j, "loop", where, false);
  s.speed = ReadFloat(j, "speed", where, 1.0f, 0);
  if (const Json* sp = Find(j, "speedParameter")) {
    std::string at = Member(where, "speedParameter");
    if (!sp->is_string()) Fail(at, "must be a parameter name");
    s.speedParameter = c.FindParameter(AnimatorHash(sp->get_ref<const std::string&>()));
    if (s.speedParameter < 0) Fail(at, "unknown parameter \"" + sp->get<std::string>() + "\"");
    // The type is checked at load, so a state's speedParameter is either -1 or the index of a
    // float parameter.
    if (c.parameters[s.speedParameter].type != AnimatorParameterType::Float) Fail(at, "must name a float parameter");
  }
  s.pose = ParsePose(j, where);
  const Json& events = ReadArray(j, "events", where, false);
  for (size_t i = 0; i < events.size(); ++i) {
    std::string ew = Item(Member(where, "events"), i);
    CheckObject(events[i], ew, {"time", "name"});
    AnimationEventDef e;
    e.name = ReadName(events[i], ew);
    if (!Find(events[i], "time")) Fail(Member(ew, "time"), "missing");
    e.time = ReadFloat(events[i], "time", ew, 0, 0);
    // An event exactly at the end is allowed: with length 1.0, time 1.0 passes and 1.01 fails.
    if (e.time > s.length) Fail(Member(ew, "time"), "past the clip length");
    s.events.push_back(std::move(e));
  }
  // Time order is the firing order; equal times keep file order.
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const AnimationEventDef& a, const AnimationEventDef& b) { return a.time < b.time; });
  return s;
}

// Needs the layer's complete state list and the controller's parameters, because both ends and
// every condition are resolved to indices here.
AnimatorTransition ParseTransition(const Json& j, const std::string& where, const AnimatorLayer& layer,
                                   const AnimatorController& c) {
  CheckObject(j, where, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"});
  AnimatorTransition t;
  const Json* from = Find(j, "from");
  if (!from) Fail(Member(where, "from"), "missing");
  // "Any" is taken as the wildcard before state names are tried, so a state with that name cannot
  // be picked as a source. A value that is not a string goes on to StateByName, which reports it.
  t.from = from->is_string() && from->get_ref<const std::string&>() == "Any" ? -1
                                                                            : StateByName(layer, *from, Member(where, "from"));
  const Json* to = Find(j, "to");
  if (!to) Fail(Member(where, "to"), "missing");
  t.to = StateByName(layer, *to, Member(where, "to"));
  t.hasExitTime = ReadBool(j, "hasExitTime", where, false);
  t.exitTime = ReadFloat(j, "exitTime", where, 1.0f, 0);
  t.duration = ReadFloat(j, "duration", where, 0.0f, 0);
  t.canTransitionToSelf = ReadBool(j, "canTransitionToSelf", where, false);
  if (t.canTransitionToSelf && t.from >= 0) Fail(Member(where, "canTransitionToSelf"), "only for \"Any\" transitions");
  const Json& conds = ReadArray(j, "conditions", where, false);
  for (size_t i = 0; i < conds.size(); ++i)
    t.conditions.push_back(ParseCondition(conds[i], Item(Member(where, "conditions"), i), c));
  // A transition with nothing to wait for would fire on every update.
  if (t.conditions.empty() && !t.hasExitTime) Fail(where, "needs conditions or hasExitTime");
  return t;
}

AnimatorLayer ParseLayer(const Json& j, const std::string& where, const AnimatorController& c) {
  CheckObject(j, where, {"name", "defaultWeight", "defaultState", "states", "transitions"});
  AnimatorLayer layer;
  layer.name = ReadName(j, where);
  layer.defaultWeight = ReadFloat(j, "defaultWeight", where, 0.0f, 0);
  // ReadFloat has already refused negative weights, so only the upper end is left to check.
  if (layer.defaultWeight > 1) Fail(Member(where, "defaultWeight"), "must be within 0..1");
  const Json& states = ReadArray(j, "states", where, true);
  if (states.empty()) Fail(Member(where, "states"), "needs at least one state");
  for (size_t i = 0; i < states.size(); ++i) {
    std::string sw = Item(Member(where, "states"), i);
    AnimatorState s = ParseState(states[i], sw, c);
    // Compares hashes, so two different names with the same hash are refused too; later lookups
    // could not tell them apart. It runs before the push, or the state would find itself.
    if (layer.FindState(s.nameHash) >= 0) Fail(Member(sw, "name"), "duplicate or colliding state \"" + s.name + "\"");
    layer.states.push_back(std::move(s));
  }
  // When omitted, the index stays 0, the first state in the file, which exists because an empty
  // list was refused above.
  if (const Json* d = Find(j, "defaultState")) layer.defaultState = StateByName(layer, *d, Member(where, "defaultState"));

  const Json& trs = ReadArray(j, "transitions", where, false);
  // Kept in file order at first, then copied out in groups so that each source owns one contiguous
  // range.
  std::vector<AnimatorTransition> parsed;
  for (size_t i = 0; i < trs.size(); ++i) parsed.push_back(ParseTransition(trs[i], Item(Member(where, "transitions"), i), layer, c));
  for (auto& t : parsed)
    if (t.from < 0) layer.transitions.push_back(t);
  layer.anyTransitionCount = static_cast<int>(layer.transitions.size());
  // For states Idle and Run with file order Idle→Run, Any→Idle, Run→Idle, the list becomes
  // Any→Idle, Idle→Run, Run→Idle. The "Any" count is 1, Idle gets first 1 and count 1, and Run
  // gets first 2 and count 1. A state with no transitions gets a count of 0.
  for (size_t s = 0; s < layer.states.size(); ++s) {
    layer.states[s].firstTransition = static_cast<int>(layer.transitions.size());
    for (auto& t : parsed)
      if (t.from == static_cast<int>(s)) layer.transitions.push_back(t);
    layer.states[s].transitionCount = static_cast<int>(layer.transitions.size()) - layer.states[s].firstTransition;
  }
  return layer;
}

}  // namespace

const char* AnimatorPoseKindName(AnimatorPoseKind k) {
  switch (k) {
    case AnimatorPoseKind::None: return "none";
    case AnimatorPoseKind::Idle: return "idle";
    case AnimatorPoseKind::Run: return "run";
    case AnimatorPoseKind::Attack: return "attack";
    case AnimatorPoseKind::Fall: return "fall";
    case AnimatorPoseKind::Rise: return "rise";
    case AnimatorPoseKind::Jump: return "jump";
    case AnimatorPoseKind::Victory: return "victory";
    case AnimatorPoseKind::Taunt: return "taunt";
    case AnimatorPoseKind::Tremble: return "tremble";
    case AnimatorPoseKind::Action: return "action";
  }
  // Reached only for a value outside the enumerators, such as one cast from an arbitrary integer.
  return "none";
}

// A linear scan that returns the first match. ParseLayer refuses repeated hashes, so a layer it
// built has at most one.
int AnimatorLayer::FindState(int nameHash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].nameHash == nameHash) return static_cast<int>(i);
  return -1;
}

// Also called while the list is still being filled, to detect duplicates, so it must work on a
// partly loaded controller.
int AnimatorController::FindParameter(int nameHash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::ordered_json& j, std::string& error) {
  // Clears text left from an earlier call, so after a success `error` is empty.
  error.clear();
  auto c = std::make_shared<AnimatorController>();
  try {
    // The empty path marks the root, so messages start directly with the member name.
    CheckObject(j, "", {"name", "parameters", "layers"});
    // Unlike the names of parameters, states and layers, this one may be missing or empty;
    // LoadFile then fills it in.
    if (const Json* n = Find(j, "name")) {
      if (!n->is_string()) Fail("name", "must be a string");
      c->name = n->get<std::string>();
    }
    const Json& params = ReadArray(j, "parameters", "", false);
    for (size_t i = 0; i < params.size(); ++i) {
      std::string pw = Item("parameters", i);
      AnimatorParameter p = ParseParameter(params[i], pw);
      // Parameters are looked up by hash, so two names with one hash cannot both exist.
      if (c->FindParameter(p.nameHash) >= 0) Fail(Member(pw, "name"), "duplicate or colliding parameter \"" + p.name + "\"");
      c->parameters.push_back(std::move(p));
    }
    const Json& layers = ReadArray(j, "layers", "", true);
    if (layers.empty()) Fail("layers", "needs at least one layer");
    // Runs after the parameter loop because states and conditions look parameters up in `*c`. The
    // indices they store stay right because nothing is added to that list afterwards.
    for (size_t i = 0; i < layers.size(); ++i) c->layers.push_back(ParseLayer(layers[i], Item("layers", i), *c));
  } catch (const LoadError& e) {
    error = e.text;
    return nullptr;
  } catch (const std::exception& e) {
    // A check missed above must still come back as an error, never end the game.
    error = e.what();
    return nullptr;
  }
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions turned off, bad syntax yields a discarded value, tested next, instead of a
  // throw that would pass through this function uncaught.
  Json j = Json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) {
    error = path + ": not valid JSON";
    return nullptr;
  }
  auto c = FromJson(j, error);
  if (!c) {
    error = path + ": " + error;
    return nullptr;
  }
  // The fallback drops the directories and the last extension only: "anim/hero.json" gives "hero",
  // and "anim/hero.base.json" gives "hero.base". Only '/' counts as a separator.
  if (c->name.empty()) {
    size_t slash = path.find_last_of('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = stem.find_last_of('.');
    c->name = dot == std::string::npos ? stem : stem.substr(0, dot);
  }
  return c;
}

}  // namespace engine
