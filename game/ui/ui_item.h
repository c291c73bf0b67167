#pragma once
// One upgrade button of the room screen: the next look of its piece and its offer, coins or
// a video. The offer is drawn anew at every Init.
#include <string>

#include "engine/core/event.h"
#include "engine/ui/canvas.h"

namespace game {

class UiRoom;

class UIItem {
 public:
  static constexpr int PRICE = 500;

  /// Finds the widgets of button `index` ("item<i>", "item<i>Icon", ...) in the room screen's layout.
  void Bind(engine::Canvas& canvas, int index, UiRoom* room);
  void Init(int itemId);
  void OnClickBtnBuy();
  void BuyWithCoin();
  void BuyWithVideo();
  void DisableBuyOption();
  bool CoinOffered() const { return coinBtn && coinBtn->activeSelf(); }
  bool VideoOffered() const { return videoBtn && videoBtn->activeSelf(); }

  UiRoom* houseSystemUI = nullptr;
  engine::Widget* background = nullptr;  ///< the button's face
  engine::Widget* icon = nullptr;
  engine::Widget* coinBtn = nullptr;
  engine::Widget* videoBtn = nullptr;
  engine::Widget* coinText = nullptr;
  engine::Widget* videoText = nullptr;
  engine::Widget* buyBtn = nullptr;
  int ItemId = 0;
  engine::Event<int> EventUpgradeItem;
};

}  // namespace game
