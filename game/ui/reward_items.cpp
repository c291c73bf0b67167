/*
 * Gives the reward screens one route to icons, the profile and the reward ladder, looked up from
 * GameManager on each call so that no pointer is kept here. A null along the way becomes an empty
 * string, 0, nullptr or a payment that does nothing. Owned decides between coins and item both for
 * IconOf and for ClaimReward, so a change to it moves what is shown and what is paid together.
 */
#include "game/ui/reward_items.h"

#include "engine/core/log.h"
#include "game/game/game_manager.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"

namespace game::reward_items {

namespace {
const DataTexture* Icons() {
  GameManager* gm = GameManager::Instance;
  PlayerDataManager* data = gm ? gm->GetPlayerDataManager() : nullptr;
  return data ? data->dataTextureIcon : nullptr;
}
Profile* TheProfile() {
  GameManager* gm = GameManager::Instance;
  return gm ? gm->GetProfile() : nullptr;
}
}  // namespace

std::string CoinIcon() {
  const DataTexture* icons = Icons();
  return icons ? icons->IconCoin : std::string();
}

std::string ItemIcon(TypeEquipment type, int id) {
  const DataTexture* icons = Icons();
  const std::string* icon = icons ? icons->GetIcon(type, id) : nullptr;
  return icon ? *icon : std::string();
}

std::string IconOf(const RewardEndGame& reward) {
  return Owned(reward) ? CoinIcon() : ItemIcon(reward.Type, reward.Id);
}

bool Owned(const RewardEndGame& reward, bool quiet) {
  // Coins are answered first, so they are never looked up in the catalogue or among the unlocked
  // items.
  if (reward.Type == TypeEquipment::COIN) return true;
  // With no icon table the catalogue cannot be consulted, and the unlock state alone decides.
  if (const DataTexture* icons = Icons(); icons && !icons->Has(reward.Type, reward.Id)) {
    // Quiet is for repeated questions: PopupRewardEndGame asks at each update while its reward is
    // open, and would log the same error every time.
    if (!quiet)
      engine::Log::Error("reward: " + std::string(TypeEquipmentName(reward.Type)) + " " + std::to_string(reward.Id) +
                         " is not in the catalogue; its coins are paid instead");
    return true;
  }
  return PlayerDataManager::GetUnlockSkin(reward.Type, reward.Id);
}

void AddGold(int amount, std::string_view reason) {
  if (Profile* p = TheProfile()) p->AddGold(amount, reason);
}

void AddKey(int amount, std::string_view reason) {
  if (Profile* p = TheProfile()) p->AddKey(amount, reason);
}

int Keys() {
  Profile* p = TheProfile();
  return p ? p->GetKey() : 0;
}

const DataRewardEndGame* Ladder() {
  GameManager* gm = GameManager::Instance;
  PlayerDataManager* data = gm ? gm->GetPlayerDataManager() : nullptr;
  return data ? data->dataRewardEndGame : nullptr;
}

}  // namespace game::reward_items
