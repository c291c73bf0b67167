#pragma once
// The count-down before play: 3, 2, 1 under "开始", a second each, then gone.
#include "game/ui/ui_canvas.h"

namespace game {

class UiTimeCountdown : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Setup();

  int timeCountdown = 3;
  float time_ = 0;
  int indexTime = 0;
  engine::Widget* txtTime = nullptr;
  engine::Widget* txtTitle = nullptr;
};

}  // namespace game
