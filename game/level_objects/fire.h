#pragma once
// A fire pit that may burst into flames: every `timeBetweenCheck` seconds, counted from the
// level's start, it draws once against `chanceToBurstIntoFlames`. Once burning it kills
// whoever stands in its flames (a character that cannot die is spared) until StopFire.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/particle_system.h"

namespace game {

class Character;

class Fire : public engine::Behaviour {
 public:
  void Awake() override;
  void Start() override;
  void Update() override;

  bool IsBurning() const { return startTime >= 0 && !isExtinguished; }
  bool IsBeingExtinguished() const { return isBeingExtinguished; }
  bool IsExtinguished() const { return isExtinguished; }
  float StartTime() const { return startTime; }
  float LastCheckTime() const { return lastCheckTime; }
  /// Puts the flames out for good.
  void StopFire();
  /// Whether `position` lies in the flames (the fire's radius, flat distance, below head height).
  bool Covers(engine::Vector3 position) const;

  float chanceToBurstIntoFlames = 0.3f;  ///< [Limit: 0..1] chance per check
  float timeBetweenCheck = 2.0f;         ///< seconds [Limit: > 0]
  float burnRadius = 0.9f;               ///< reach of the flames, units [Limit: > 0]
  engine::ParticleSystem* particleSystem = nullptr;  ///< the flames; made when unset
  bool buildModel = true;                ///< logs and ring of stones from primitives

  template <class V>
  void Fields(V& v) {
    v("chanceToBurstIntoFlames", chanceToBurstIntoFlames);
    v("timeBetweenCheck", timeBetweenCheck);
    v("burnRadius", burnRadius);
    v("particleSystem", particleSystem);
    v("buildModel", buildModel);
  }

 private:
  void Ignite();
  void BurnWhoStandsIn();
  void BuildModel();

  float startTime = -1;
  bool isBeingExtinguished = false;
  bool isExtinguished = false;
  float lastCheckTime = 0;
  engine::LiveList<Character> characters_;  ///< the level's, walked every frame: kept between frames
};

}  // namespace game
