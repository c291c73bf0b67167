#pragma once
// The reward popup: one reward offered, claimed outright or doubled (wheel and gifts), or for a
// video (end of level). A claim on an item already owned pays its coins instead.
#include "game/player_data/reward_end_game.h"
#include "game/ui/ui_canvas.h"

namespace game {

class PopupRewardEndGame : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Init(const RewardEndGame& reward, TypeDialogReward type);
  void OnClickBtnClaim() { OnRewardedVideo(1); }
  /// Doubles the coins in the record and claims, with no video: the gifts' own bonus.
  void OnClickBtnX2();
  void OnClickBtnVideo();
  void OnClickBtnClose();
  /// The claim; dropped when the amount is not above 0 and the popup is already closed.
  void OnRewardedVideo(int x);
  /// Moves the end-of-level ladder on: progress 0, the next index.
  static void SetupNextReward();
  void ActiveReward();

  engine::Widget* imgIcon = nullptr;
  engine::Widget* btnVideo = nullptr;
  engine::Widget* btnClose = nullptr;
  engine::Widget* btnClaim = nullptr;
  engine::Widget* btnX2 = nullptr;
  engine::Widget* txtCoinReplace = nullptr;
  engine::Widget* objParentRewards = nullptr;
  RewardEndGame reward;
  /// Declining an end-of-level reward loses it (the remote "next_reward_end_game_user_lose_it").
  bool nextRewardUserLoseIt = true;
  int paidCoins = 0;  ///< coins the last claim paid (0 for an item), for the summary and tests

 private:
  /// Shows what a claim gives now: the item, or its coins once it is owned (a caller may unlock
  /// the item after opening the popup, as the wheel's free rewards do).
  void ShowWhatClaimGives();
  bool ClaimGivesCoins() const;
  bool shownCoins_ = false;  ///< what the display last showed: coins, or the item
  bool claimed_ = false;  ///< this opening's reward is paid: a late second claim pays nothing
};

}  // namespace game
