/*
 * Settles one reward as either coins or an unlocked, equipped item, then steps the reward ladder
 * on.
 */
#include "game/ui/reward_claim.h"

#include "game/ui/reward_items.h"
#include "game/player_data/player_data_manager.h"

namespace game {

int ClaimReward(const RewardEndGame& reward) {
  int paid = 0;
  if (reward_items::Owned(reward)) {
    reward_items::AddGold(reward.NumberCoinReplace, "video_reward_end_game");
    paid = reward.NumberCoinReplace;
  } else {
    PlayerDataManager::SetUnlockSkin(reward.Type, reward.Id);
    PlayerDataManager::SetIdEquipSkin(reward.Type, reward.Id);
  }
  SetupNextReward();
  return paid;
}

void SetupNextReward() {
  PlayerDataManager::SetProcessReceiveRewardEndGame(0);
  // The index is not wrapped here: with three rewards, 2 becomes 3, and PopupShowRewards::Show
  // sets it back to 0 at its next opening.
  PlayerDataManager::SetCurrentIndexRewardEndGame(PlayerDataManager::GetCurrentIndexRewardEndGame() + 1);
}

}  // namespace game
