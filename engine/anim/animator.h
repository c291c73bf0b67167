#pragma once
// The Animator component: plays an AnimatorController's state machines on its GameObject.
//
// Each frame (from its Behaviour Update, with Time::deltaTime × speed) every layer advances
// its current state, fires the timed events its playback crossed, then checks transitions:
// the layer's "Any" transitions first, then the current state's own, in file order; at most
// one transition per layer per update. Update(0) checks transitions without advancing time,
// so code that has just set parameters sees the new state at once.
//
// Semantics worth knowing:
// - A transition whose conditions name triggers resets those triggers when it fires; a
//   trigger nothing consumes stays set until ResetTrigger.
// - Transitions are checked during a blend too, so a quick Run on/off is never missed.
// - Events fire for the current state only (not for the state being blended out), whatever
//   the layer weight: game logic keyed to "AttackFrame" never depends on how a figure is drawn.
//   An event at time t fires once each time playback crosses t: (previous, now], plus the
//   entry time itself on the first update after entering a state. Long frames fire every
//   crossing in time order, across loop wraps (at most MAX_EVENT_LOOPS wraps per update).
// - A state's playback rate is speed × state speed × its speedParameter (negative values
//   play nothing), so an event at t fires after t / rate seconds.
// - Unknown parameters, states and layers log one warning per name and per Animator, then
//   are ignored.
// - Running allocates nothing: parameters are found by hash in a flat array.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {

/// Implemented by behaviours that want the timed events of an Animator on the same object.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const std::string& name) = 0;
};

/// What a renderer needs to draw one layer of a simple figure.
///
/// `pose` names a procedural motion (limb swing for run, arm swing for attack, fall, rise,
/// victory jump...) and `normalizedTime` is the phase within it: 0..1 within the current loop
/// of a looping state, clamped to 0..1 for a clip that plays once. During a blend the state
/// being left is given too, with `previousWeight` going from 1 to 0 over the blend time;
/// the renderer mixes pose(previous) × previousWeight + pose(current) × (1 − previousWeight),
/// then applies the layer with `layerWeight`.
struct AnimatorPose {
  std::string_view state;                                  ///< current state's name ("" if none)
  AnimatorPoseKind pose = AnimatorPoseKind::None;
  float normalizedTime = 0;                                ///< [Limit: 0..1]
  std::string_view previousState;                          ///< state blended out, "" if no blend
  AnimatorPoseKind previousPose = AnimatorPoseKind::None;
  float previousNormalizedTime = 0;                        ///< [Limit: 0..1]
  float previousWeight = 0;                                ///< [Limit: 0..1] 0 when not blending
  float layerWeight = 0;                                   ///< [Limit: 0..1]
};

class Animator : public Behaviour {
 public:
  /// Wraps around so far ahead frames cannot flood listeners with events.
  static constexpr int MAX_EVENT_LOOPS = 16;

  /// Stable 32-bit id of a parameter or state name (FNV-1a).
  static constexpr int StringToHash(std::string_view name) { return AnimatorHash(name); }

  float speed = 1.0f;                                      ///< playback multiplier [Limit: >= 0]
  bool useUnscaledTime = false;                            ///< advance by Time::unscaledDeltaTime
  Event<const std::string&> onEvent;                       ///< timed events, before receivers

  const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller_; }
  /// Swapping resets every layer to its default state and weight; parameters whose name and
  /// type match keep their values, the others take the new controller's defaults.
  void set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller);

  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
  void SetBool(int id, bool value) { SetBool(id, value, {}); }
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name), name); }
  bool GetBool(int id) const { return GetBool(id, {}); }
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value, name); }
  void SetInteger(int id, int value) { SetInteger(id, value, {}); }
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name), name); }
  int GetInteger(int id) const { return GetInteger(id, {}); }
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
  void SetFloat(int id, float value) { SetFloat(id, value, {}); }
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name), name); }
  float GetFloat(int id) const { return GetFloat(id, {}); }
  void SetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), true, name); }
  void SetTrigger(int id) { SetTriggerValue(id, true, {}); }
  void ResetTrigger(std::string_view name) { SetTriggerValue(StringToHash(name), false, name); }
  void ResetTrigger(int id) { SetTriggerValue(id, false, {}); }
  /// Whether a trigger is set and not yet consumed.
  bool GetTrigger(std::string_view name) const;
  bool HasParameter(int id) const;

  /// Jumps at once, without a blend, to a state at `normalizedTime` of its clip; layer -1
  /// picks the first layer that has the state.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);

  /// Advances every layer by deltaTime × speed seconds and checks transitions (see top).
  void Update(float deltaTime);
  void Update() override;

  int layerCount() const { return static_cast<int>(layers_.size()); }
  /// Index of the layer with this name, or -1.
  int GetLayerIndex(std::string_view name) const;
  /// Clamped to 0..1.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  /// Current state's name, or "" for a layer that does not exist.
  const std::string& GetCurrentStateName(int layer) const;
  bool IsInState(int layer, std::string_view stateName) const;
  bool IsInTransition(int layer) const;
  /// Seconds of clip played / clip length: the integer part counts loops, and a clip that
  /// plays once goes on past 1 while it holds its last frame.
  float GetCurrentNormalizedTime(int layer) const;
  AnimatorPose currentPose(int layer) const;

 private:
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerState {
    int state = 0;
    double time = 0;          ///< seconds of clip played since entry, not wrapped
    int previous = -1;        ///< state blended out, or -1
    double previousTime = 0;
    float blendElapsed = 0;
    float blendDuration = 0;
    float weight = 0;
    bool includeStart = true; ///< the next event pass also fires events at the entry time
    uint32_t serial = 0;      ///< bumped on every state change, so callbacks can be noticed
  };
  enum class WarnKind : uint32_t { Parameter, Type, State, Layer, NoController };

  void SetBool(int id, bool value, std::string_view name);
  bool GetBool(int id, std::string_view name) const;
  void SetInteger(int id, int value, std::string_view name);
  int GetInteger(int id, std::string_view name) const;
  void SetFloat(int id, float value, std::string_view name);
  float GetFloat(int id, std::string_view name) const;
  void SetTriggerValue(int id, bool value, std::string_view name);

  /// The parameter's index when it exists with this type; warns once otherwise.
  int Lookup(int id, AnimatorParameterType type, std::string_view name) const;
  const LayerState* Layer(int layer) const;
  void Warn(WarnKind kind, int key, const std::string& text) const;

  double Rate(const AnimatorState& s) const;
  /// Advances one layer; false when a callback destroyed this Animator or swapped its controller.
  bool StepLayer(int li, float dt);
  bool FireEvents(int li, const AnimatorState& s, double from, double to, bool includeFrom);
  void CheckTransitions(int li, double prevNormalized, double nowNormalized);
  bool Passes(const AnimatorTransition& t, const AnimatorState& from, double prevN, double nowN) const;
  void Enter(LayerState& l, int state, double time, float blend);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParamValue> params_;
  std::vector<LayerState> layers_;
  uint32_t controllerSerial_ = 0;
  mutable std::vector<uint64_t> warned_;
};

}  // namespace engine
