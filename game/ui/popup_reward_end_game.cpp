#include "game/ui/popup_reward_end_game.h"

#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_manager.h"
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

void PopupRewardEndGame::ShowWhatClaimGives() {
  bool owned = reward_items::Owned(reward, true);
  imgIcon->text = owned ? reward_items::CoinIcon() : reward_items::ItemIcon(reward.Type, reward.Id);
  txtCoinReplace->text = "+" + std::to_string(reward.NumberCoinReplace);
  txtCoinReplace->SetActive(owned);
}

void PopupRewardEndGame::OnUpdate(float) {
  if (isShow && !claimed_) ShowWhatClaimGives();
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
  if (reward_items::Owned(reward)) {
    reward_items::AddGold(reward.NumberCoinReplace, "video_reward_end_game");
    paidCoins = reward.NumberCoinReplace;
  } else {
    PlayerDataManager::SetUnlockSkin(reward.Type, reward.Id);
    PlayerDataManager::SetIdEquipSkin(reward.Type, reward.Id);
  }
  SetupNextReward();
  Show(false, true);
}

void PopupRewardEndGame::SetupNextReward() {
  PlayerDataManager::SetProcessReceiveRewardEndGame(0);
  PlayerDataManager::SetCurrentIndexRewardEndGame(PlayerDataManager::GetCurrentIndexRewardEndGame() + 1);
}

}  // namespace game
