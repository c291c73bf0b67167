#pragma once
// Small effects on an object's look: a colour at creation, a material number that swings
// back and forth, a scrolling texture, particle effects that return to the pool, and an
// animation helper that picks random variants.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Animator;
class ParticleSystem;
class Material;
}  // namespace engine

namespace game {

/// Colours a mesh when created: a random pastel, or `mainColor`.
class MaterialModifier : public engine::Behaviour {
 public:
  bool isRandom = true;
  engine::Color mainColor = engine::Color::white();
  void Awake() override;
  template <class V>
  void Fields(V& v) {
    v("isRandom", isRandom);
    v("mainColor", mainColor);
  }
};

/// Ping-pongs a material number by `speed` every frame (per frame, not per second).
class MaterialValueModifier : public engine::Behaviour {
 public:
  int targetMaterialSlot = 0;
  std::string propertyName = "_MainTex";
  float valueMin = 0, valueMax = 1;
  float speed = 0.1f;  ///< change per frame
  float value = 0;
  void Start() override;
  void Update() override;
  template <class V>
  void Fields(V& v) {
    v("targetMaterialSlot", targetMaterialSlot);
    v("propertyName", propertyName);
    v("valueMin", valueMin);
    v("valueMax", valueMax);
    v("speed", speed);
  }

 private:
  engine::Material* Target() const;
};

/// Scrolls a texture's offset by `scrollSpeed` units per second.
class AutoScrollUV : public engine::Behaviour {
 public:
  int targetMaterialSlot = 0;
  std::string propertyName = "_MainTex";
  engine::Vector2 scrollSpeed;
  engine::Vector2 offset;
  void Start() override;
  void Update() override;
  template <class V>
  void Fields(V& v) {
    v("targetMaterialSlot", targetMaterialSlot);
    v("propertyName", propertyName);
    v("scrollSpeed", scrollSpeed);
  }

 private:
  engine::Material* Target() const;
};

/// Returns the object to the pool once its particle system has finished playing.
class AutoDestructorFX : public engine::Behaviour {
 public:
  void OnEnable() override { sawPlaying_ = false; }
  void Update() override;

 private:
  bool sawPlaying_ = false;
};

/// Picks a random integer parameter while an animation state plays, so the controller
/// chooses a variant. It watches its animator's current state on `layer`.
class AutoRandomValue : public engine::Behaviour {
 public:
  std::string stateName;  ///< the state it is attached to
  int layer = 0;
  std::string valueParameter;
  int minValue = 0, maxValue = 0, stopValue = -1;
  std::string transitionParameter;
  float percentCompleteBeforeCallTrigger = 0.5f;  ///< fraction of the state's length
  bool shouldStop = false;
  float stateLength = 1.0f;  ///< seconds of the state's clip

  void OnEnable() override { shouldStop = false; }
  void OnDisable() override { shouldStop = true; }
  void Update() override;
  /// On entering the state: the trigger call is scheduled.
  void OnStateEnter();
  void OnStateMachineExit() { shouldStop = true; }
  void SetTrigger();

  template <class V>
  void Fields(V& v) {
    v("stateName", stateName);
    v("layer", layer);
    v("valueParameter", valueParameter);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("stopValue", stopValue);
    v("transitionParameter", transitionParameter);
    v("percentCompleteBeforeCallTrigger", percentCompleteBeforeCallTrigger);
    v("stateLength", stateLength);
  }

 private:
  engine::Ref<engine::Animator> animator_;
  bool inState_ = false;
};

}  // namespace game
