#pragma once
// The room screen: one upgrade button per piece of the room, a drag area that pans the room
// camera, and the way back to the lobby. Opening it glides the main camera into the room.
#include <array>

#include "game/ui/ui_canvas.h"
#include "game/ui/ui_item.h"

namespace game {

class HouseSystem;
class TweenCam;

class UiRoom : public UICanvas {
 public:
  static constexpr int ITEM_COUNT = 5;

  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  void OnClickBtnBack();
  /// Re-runs Init on every button (after an upgrade), which draws the offers anew.
  void Refresh();

  engine::Widget* btnBack = nullptr;
  engine::Widget* dragArea = nullptr;
  engine::Widget* txtCoin = nullptr;
  std::array<UIItem, ITEM_COUNT> UIItems;
  TweenCam* tweenCam = nullptr;  ///< the main camera's glide; null runs without one

 private:
  std::vector<engine::Subscription> refreshSubs_;
  std::vector<engine::Subscription> dragSubs_;
};

}  // namespace game
