#pragma once
// The health bar floating above a character: a world-space canvas (content/ui/CooldownSprite.json)
// that follows its object and always faces the camera.
#include "engine/ui/canvas.h"
#include "game/characters/health.h"

namespace game {

class CooldownSprite : public HealthBar {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;
  /// Sets the bar's fill (clamped to 0..1).
  void SetValue(float percent) override;

  float heightOffset = 2.4f;  ///< metres above the object's origin [Limit: >= 0]
  float targetPercent = 1;

  engine::Widget* cooldownBar = nullptr;
  engine::Widget* background = nullptr;
  engine::Canvas* canvas() const { return canvas_; }

  template <class V>
  void Fields(V& v) {
    HealthBar::Fields(v);
    v("heightOffset", heightOffset);
  }

 private:
  engine::Canvas* canvas_ = nullptr;
};

}  // namespace game
