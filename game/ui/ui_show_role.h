#pragma once
// The role card shown for two seconds before play.
#include "game/ui/ui_canvas.h"

namespace game {

class UiShowRole : public UICanvas {
 public:
  void OnCreate() override;
  void Show(bool isShown, bool isHideMain) override;
  void Init();

  engine::Widget* imgBackground = nullptr;
  engine::Widget* txtRole = nullptr;
  engine::Widget* imgWeapon = nullptr;
  engine::Color humanColor{0.2f, 0.55f, 0.95f, 0.9f};
  engine::Color zombieColor{0.85f, 0.2f, 0.25f, 0.9f};
};

}  // namespace game
