#pragma once
// The lobby's upgrade panel: movement speed and attack speed.
#include <array>

#include "game/ui/ui_canvas.h"
#include "game/ui/ui_upgrade_item.h"

namespace game {

class UIUpgrade : public UICanvas {
 public:
  void OnCreate() override;
  void Show(bool isShown, bool isHideMain) override;
  void OnUpdate(float dt) override;
  /// Refreshes every item, so all prices and buttons follow the coin balance.
  void InitAll();
  std::array<UIUpgradeItem, 2> items;

 private:
  int shownGold_ = -1;  ///< the balance the buttons were last set for
};

}  // namespace game
