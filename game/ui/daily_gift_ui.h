#pragma once
// The daily gift's button beside the lobby: "免费!" when a gift is there, otherwise the wait.
// A tap takes the gift and pays a coin reward of 200..499 through the reward popup.
#include "game/player_data/daily_gift.h"
#include "game/ui/ui_canvas.h"

namespace game {

class DailyGiftUI : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  /// Refreshes the button and its text from the record and the clock.
  void Refresh();
  void OnClickReward();

  /// The button shows while this screen does (the lobby); null keeps it as it is.
  const UICanvas* lobby = nullptr;
  engine::Widget* btnReward = nullptr;
  engine::Widget* timer = nullptr;
  DailyGift dailyGift = DailyGift::Read();
};

}  // namespace game
