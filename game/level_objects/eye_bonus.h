#pragma once
// The eye: ten seconds of the "eye" look, in which characters show through walls.
#include <optional>

#include "engine/render/render_settings.h"
#include "game/level_objects/bonus.h"

namespace game {

class EyeBonus : public Bonus {
 public:
  static constexpr float DURATION = 10;
  static constexpr const char* EYE_ASSET_ID = "render_eye";

  ~EyeBonus() override;
  /// The icon and the seconds label; the eye look from content (a content error when missing).
  void Bind(engine::Widget& icon, engine::Widget& timeText);
  void Apply() override;
  void Show() override;
  void OnStart() override { Show(); }
  void OnEnd() override;
  std::string GetId() const override { return "Eye"; }
  void OnUpdate(float dt) override;

  engine::Widget* imgIcon = nullptr;
  engine::Widget* txtTime = nullptr;
  /// The look in place when the eye opened (the level's own sky and fog), put back after it.
  std::optional<engine::RenderSettingsAsset> defaultAsset;
  const engine::RenderSettingsAsset* eyeAsset = nullptr;
  bool isActive = false;
  float time = 0;

 private:
  void SwitchBack();
  bool counting_ = false;
};

}  // namespace game
