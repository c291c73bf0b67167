#include "game/ui/popup_show_rewards.h"

#include <algorithm>

#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/reward_items.h"

namespace game {

void PopupShowRewards::OnCreate() {
  iconRewardBg = &Text("iconRewardBg");
  iconReward = &Text("iconReward");
  imgProcessReward = &Image("imgProcessReward");
  txtProcessReward = &Text("txtProcessReward");
  txtCoinReward = &Text("txtCoinReward");
}

void PopupShowRewards::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  if (!isShow) return;
  // Read at each opening: the player data checks its tables when it wakes, which may be after
  // the screens were made.
  if (const DataRewardEndGame* ladder = reward_items::Ladder()) dataRewards = ladder->Datas;
  if (dataRewards.empty()) {
    UICanvas::Show(false, true);
    return;
  }
  txtCoinReward->SetActive(false);
  int index = PlayerDataManager::GetCurrentIndexRewardEndGame();
  if (index < 0 || index >= static_cast<int>(dataRewards.size())) {
    index = 0;
    PlayerDataManager::SetCurrentIndexRewardEndGame(0);
  }
  const RewardEndGame& reward = dataRewards[static_cast<size_t>(index)];
  if (reward_items::Owned(reward)) {
    iconReward->text = reward_items::CoinIcon();
    txtCoinReward->text = "+" + std::to_string(reward.NumberCoinReplace);
    txtCoinReward->SetActive(true);
  } else {
    iconReward->text = reward_items::ItemIcon(reward.Type, reward.Id);
  }
  iconRewardBg->text = iconReward->text;
  int progress = PlayerDataManager::GetProcessReceiveRewardEndGame() + 1;
  PlayerDataManager::SetProcessReceiveRewardEndGame(progress);
  if (progress >= reward.NumberWin) {
    PlayerDataManager::SetProcessReceiveRewardEndGame(0);
    offer_ = reward;
    offerIn_ = 1;
  }
  // A reward that needs no wins is complete at once.
  float fill = reward.NumberWin > 0 ? std::min(1.0f, static_cast<float>(progress) / reward.NumberWin) : 1.0f;
  percentReward = static_cast<int>(fill * 100);
  tweenCoin_ = {0, fill, 0, tmpPercent, percentReward};
  imgProcessReward->fillAmount = 0;
  iconReward->fillAmount = 0;
}

void PopupShowRewards::OnUpdate(float dt) {
  // The completed reward is offered even when the win screen (and this popup with it) closed
  // first: its progress is already spent.
  if (offerIn_ > 0 && (offerIn_ -= dt) <= 0) {
    offerIn_ = -1;
    if (openReward) openReward(offer_);
  }
  if (!isShow) return;
  if (tweenCoin_.t < 1) {
    tweenCoin_.t = std::min(1.0f, tweenCoin_.t + dt);
    float f = tweenCoin_.from + (tweenCoin_.to - tweenCoin_.from) * tweenCoin_.t;
    imgProcessReward->fillAmount = f;
    iconReward->fillAmount = f;
    tmpPercent = tweenCoin_.t >= 1 ? tweenCoin_.countTo
                                   : tweenCoin_.countFrom + static_cast<int>((tweenCoin_.countTo - tweenCoin_.countFrom) * tweenCoin_.t);
    txtProcessReward->text = std::to_string(tmpPercent) + "%";
  }
}

}  // namespace game
