#pragma once
// The animator controller asset: parameters, layers of states, transitions and timed events,
// read from JSON. One controller is shared by every Animator that plays it; it never changes
// after loading.
//
// File shape (members starting with "_" are comments and are ignored; any other unknown
// member is an error, so typos in content show up at load):
//
//   {"parameters": [{"name": "Run", "type": "bool"|"int"|"float"|"trigger", "default": false}],
//    "layers": [{"name": "Base", "defaultWeight": 1, "defaultState": "Idle",
//                "states": [{"name": "Idle", "length": 2.0, "loop": true, "speed": 1,
//                            "speedParameter": "AtkSpeed", "pose": "idle",
//                            "events": [{"time": 0.35, "name": "AttackFrame"}]}],
//                "transitions": [{"from": "Idle" | "Any", "to": "Run",
//                                 "conditions": [{"parameter": "Run", "mode": "True"}],
//                                 "hasExitTime": false, "exitTime": 1.0, "duration": 0.1,
//                                 "canTransitionToSelf": false}]}]}
//
// Condition modes: bool "True"/"False" (default "True"), trigger "Set" (the default), int and
// float "Greater"/"Less"/"Equals"/"NotEqual" with a "value".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

enum class AnimatorConditionMode { True, False, Set, Greater, Less, Equals, NotEqual };

/// What a renderer draws for a state: a small set of procedural motions for simple figures.
enum class AnimatorPoseKind { None, Idle, Run, Attack, Fall, Rise, Jump, Victory, Taunt, Tremble, Action };

/// The pose kind's content name ("run"), or "none".
const char* AnimatorPoseKindName(AnimatorPoseKind k);

/// 32-bit FNV-1a of a name, as a signed int: the same name gives the same id on every run.
constexpr int AnimatorHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

struct AnimatorParameter {
  std::string name;
  int nameHash = 0;                                        ///< AnimatorHash(name)
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;                                  ///< float parameters
  int defaultInt = 0;                                      ///< int parameters
  bool defaultBool = false;                                ///< bool and trigger parameters
};

struct AnimatorCondition {
  int parameter = -1;                                      ///< index into parameters [Limit: >= 0]
  AnimatorConditionMode mode = AnimatorConditionMode::True;
  float threshold = 0;                                     ///< compared value for int/float modes
};

struct AnimatorTransition {
  int from = -1;                                           ///< source state index, -1 for "Any"
  int to = 0;                                              ///< destination state index [Limit: >= 0]
  std::vector<AnimatorCondition> conditions;               ///< all must hold
  bool hasExitTime = false;                                ///< also wait for exitTime of the source
  float exitTime = 1.0f;                                   ///< fraction of the source clip [Limit: >= 0]
  float duration = 0.0f;                                   ///< blend time in seconds [Limit: >= 0]
  bool canTransitionToSelf = false;                        ///< "Any" transitions only: may restart `to`
};

struct AnimationEventDef {
  float time = 0;                                          ///< seconds into the clip [Limit: 0..length]
  std::string name;
};

struct AnimatorState {
  std::string name;
  int nameHash = 0;                                        ///< AnimatorHash(name)
  float length = 1.0f;                                     ///< clip length in seconds [Limit: > 0]
  bool loop = false;
  float speed = 1.0f;                                      ///< playback rate [Limit: >= 0]
  int speedParameter = -1;                                 ///< float parameter multiplying speed, or -1
  AnimatorPoseKind pose = AnimatorPoseKind::None;
  std::vector<AnimationEventDef> events;                   ///< sorted by time
  int firstTransition = 0;                                 ///< this state's range in the layer's list
  int transitionCount = 0;                                 ///< [Limit: >= 0]
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 0;                                 ///< [Limit: 0..1]
  int defaultState = 0;                                    ///< index into states
  std::vector<AnimatorState> states;
  /// "Any" transitions first (checked before a state's own), then each state's own in a
  /// contiguous range, each group in file order.
  std::vector<AnimatorTransition> transitions;
  int anyTransitionCount = 0;                              ///< leading entries of `transitions`

  /// Index of the state with this name hash, or -1.
  int FindState(int nameHash) const;
};

class AnimatorController {
 public:
  std::string name;                                        ///< file stem or "" when built from JSON
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  /// Builds a controller; on failure returns nullptr and sets `error` to a message that
  /// names the offending member ("layers[1].states[0].length: must be > 0").
  static std::shared_ptr<AnimatorController> FromJson(const nlohmann::ordered_json& j, std::string& error);
  /// Reads and builds a controller file; the error starts with the path.
  static std::shared_ptr<AnimatorController> LoadFile(const std::string& path, std::string& error);

  /// Index of the parameter with this name hash, or -1.
  int FindParameter(int nameHash) const;
};

}  // namespace engine
