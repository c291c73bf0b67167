#pragma once
// The bar over every screen: coins and the three key slots.
#include "game/ui/ui_canvas.h"

namespace game {

class UiTop : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  /// Writes what the profile holds (the counter eases to a new coin count over 0.3 s).
  void Refresh();

  engine::Widget* txtGold = nullptr;
  engine::Widget* btnSetting = nullptr;
  engine::Widget* listImgKeys[3] = {};
  int tmpCoin = 0;  ///< the value shown now

 private:
  int target_ = 0, from_ = 0;
  float t_ = 1;
};

}  // namespace game
