#include "game/ui/popup_reward_end_game.h"

#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/reward_claim.h"
#include "game/ui/reward_items.h"
#include "game/ui/reward_video.h"

namespace game {

void PopupRewardEndGame::OnCreate() {
  imgIcon = &Text("imgIcon");
  btnVideo = &Button("btnVideo");
  btnClose = &Button("btnClose");
  btnClaim = &Button("btnClaim");
  btnX2 = &Button("btnX2");
  txtCoinReplace = &Text("txtCoinReplace");
  objParentRewards = &W("objParentRewards", engine::WidgetKind::Group);
  OnClick(*btnClaim, [this] { OnClickBtnClaim(); });
  OnClick(*btnX2, [this] { OnClickBtnX2(); });
  OnClick(*btnVideo, [this] { OnClickBtnVideo(); });
  OnClick(*btnClose, [this] { OnClickBtnClose(); });
}

void PopupRewardEndGame::Init(const RewardEndGame& r, TypeDialogReward type) {
  reward = r;
  claimed_ = false;
  paidCoins = 0;
  objParentRewards->SetActive(false);
  txtCoinReplace->SetActive(false);
  ShowWhatClaimGives();
  if (type == TypeDialogReward::END_GAME) {
    btnVideo->SetActive(true);
    btnClose->SetActive(true);
    btnClaim->SetActive(false);
    btnX2->SetActive(false);
  } else if (type == TypeDialogReward::LUCKY_WHEEL) {
    btnClaim->SetActive(true);
    btnX2->SetActive(true);
    btnVideo->SetActive(false);
    btnClose->SetActive(false);
  }
  // The popup's appearance is when its reward visuals light up.
  ActiveReward();
}

bool PopupRewardEndGame::ClaimGivesCoins() const {
  // Coins when the claim pays coins; an item the caller has just given with no coin value (the
  // wheel's and the gift box's) stays on show as the item won, never as "+0".
  return reward_items::Owned(reward, true) && (reward.Type == TypeEquipment::COIN || reward.NumberCoinReplace > 0);
}

void PopupRewardEndGame::ShowWhatClaimGives() {
  bool coins = ClaimGivesCoins();
  shownCoins_ = coins;
  imgIcon->text = coins ? reward_items::CoinIcon() : reward_items::ItemIcon(reward.Type, reward.Id);
  txtCoinReplace->text = "+" + std::to_string(reward.NumberCoinReplace);
  txtCoinReplace->SetActive(coins);
}

void PopupRewardEndGame::OnUpdate(float) {
  // The item may become the player's while the popup is up (a wheel milestone unlocks it): the
  // display follows, rewritten only when what a claim gives changes.
  if (isShow && !claimed_ && ClaimGivesCoins() != shownCoins_) ShowWhatClaimGives();
}

void PopupRewardEndGame::ActiveReward() {
  objParentRewards->SetActive(true);
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundReward();
}

void PopupRewardEndGame::OnClickBtnX2() {
  if (claimed_ || !isShow) return;
  reward.NumberCoinReplace *= 2;
  ShowWhatClaimGives();
  OnRewardedVideo(1);
}

void PopupRewardEndGame::OnClickBtnVideo() {
  RequestRewardVideo([this](int amount) { OnRewardedVideo(amount); }, "video_reward_end_game");
}

void PopupRewardEndGame::OnClickBtnClose() {
  if (nextRewardUserLoseIt) SetupNextReward();
  claimed_ = true;  // declined: a video still playing pays nothing now
  Show(false, true);
}

void PopupRewardEndGame::OnRewardedVideo(int x) {
  if (x <= 0 && !isShow) return;
  if (claimed_) return;
  claimed_ = true;
  paidCoins = ClaimReward(reward);
  Show(false, true);
}

void PopupRewardEndGame::SetupNextReward() { game::SetupNextReward(); }

}  // namespace game
