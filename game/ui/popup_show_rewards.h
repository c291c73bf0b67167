#pragma once
// Progress towards the next end-of-level reward, shown beside the win screen: each won level
// counts one step, and the step that completes the reward offers it in the reward popup.
#include <functional>
#include <vector>

#include "game/player_data/reward_end_game.h"
#include "game/ui/ui_canvas.h"

namespace game {

class PopupShowRewards : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  using UICanvas::Show;

  engine::Widget* iconRewardBg = nullptr;
  engine::Widget* iconReward = nullptr;
  engine::Widget* imgProcessReward = nullptr;
  engine::Widget* txtProcessReward = nullptr;
  engine::Widget* txtCoinReward = nullptr;
  /// The ladder; taken from the player data at each opening, when it has one.
  std::vector<RewardEndGame> dataRewards;
  int percentReward = 0;
  int tmpPercent = 0;  ///< the percentage the counter last showed
  /// Opens the reward popup in its end-of-level form (the controller's OpenPopupReward).
  std::function<void(const RewardEndGame&)> openReward;

 private:
  /// The counter and the fills: one animation, restarted with new ends.
  struct Tween {
    float from = 0, to = 0, t = 1;
    int countFrom = 0, countTo = 0;
  } tweenCoin_;
  float offerIn_ = -1;  ///< seconds until the completed reward is offered
  RewardEndGame offer_;
};

}  // namespace game
