#pragma once
// A puddle: whoever walks through it leaves fading footprints for `affectTime` seconds after
// its last step in it. Each character has one trail, shared by every puddle; stepping in a
// puddle again extends that trail's time instead of starting a second one.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/render/renderers.h"

namespace game {

class Character;

class Puddle : public engine::Behaviour {
 public:
  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

  /// Whether `position` (its height ignored) lies on the water.
  bool Covers(engine::Vector3 position) const;

  /// Characters leaving footprints now.
  static size_t TrailCount();
  static bool HasTrail(const Character* c);
  /// Footprints on the ground now, every trail together.
  static size_t FootprintCount();
  /// The footprints on the ground now (tests and screenshots read their fading colour).
  static std::vector<engine::SpriteRenderer*> Footprints();
  /// Ends every trail and gives its footprints back (the level unloads).
  static void ClearTrails();

  engine::SpriteRenderer* footprint = nullptr;  ///< template: its rotation and colour are copied
  float footprintLifeTime = 2.0f;               ///< fade-out of one footprint, seconds [Limit: > 0]
  float timeBetweenFootStep = 0.2f;             ///< seconds [Limit: > 0]
  float affectTime = 8.0f;                      ///< seconds of footprints after the last step in [Limit: >= 0]
  engine::Vector2 size{1.8f, 1.8f};             ///< the water's extent in x and z, units
  bool buildModel = true;

  template <class V>
  void Fields(V& v) {
    v("footprint", footprint);
    v("footprintLifeTime", footprintLifeTime);
    v("timeBetweenFootStep", timeBetweenFootStep);
    v("affectTime", affectTime);
    v("size", size);
    v("buildModel", buildModel);
  }

 private:
  void BuildModel();

  engine::LiveList<Character> characters_;  ///< the level's, walked every frame: kept between frames
};

}  // namespace game
