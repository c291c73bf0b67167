#pragma once
// A pooled blood effect: one particle system replayed at shrinking scales in a short pulsing
// splash, after which the object goes back to the pool with its size reset.
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class BloodController : public engine::Behaviour {
 public:
  /// One step of the splash: the scale is Size times `scale`, held for `hold` seconds.
  struct Step {
    float scale;
    float hold;  ///< seconds
  };
  static constexpr Step STEPS[] = {{4, 0.4f}, {3, 0.3f}, {2, 0.3f}, {1, 0.2f}, {1, 0.2f}};
  static constexpr float FIRST_PARTICLE_TIME = 0.4f;  ///< seconds the first burst's particles live

  void Awake() override;
  void OnDisable() override;

  /// Starts the splash when the object is active in the scene; ignored otherwise.
  void SplashBlood();

  engine::ParticleSystem* bloodSplashFX = nullptr;  ///< the splash; this object's or a child's when unset
  bool splashPlaying = false;  ///< the splash sequence is running
  float Size = 1.0f;           ///< scale factor of the splash, back to 1 after each splash [Limit: > 0]

  template <class V>
  void Fields(V& v) {
    v("Size", Size);
  }

 private:
  engine::Routine Sequence();
  void ScaleTo(float factor);
};

}  // namespace game
