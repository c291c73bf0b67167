/*
 * Forwards coins, keys and the play count to PlayerDataManager's static accessors, so Profile
 * objects share one stored balance and hold no copy. The manager instance is needed only to raise
 * actionUITop.
 */
#include "game/player_data/profile.h"

#include <limits>

#include "engine/core/runtime.h"
#include "game/player_data/player_data_manager.h"

namespace game {
namespace {
// A corrupt or huge stored count must not overflow into a negative balance.
int SaturatingAdd(int a, int b) {
  // Summed in 64 bits: 2147483600 plus 100 gives 2147483700, which is cut to 2147483647 instead of
  // wrapping.
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}
}  // namespace

Profile::Profile() : Profile(engine::FindObjectOfType<PlayerDataManager>(true)) {}

Profile::Profile(PlayerDataManager* playerDataManager) : data_(playerDataManager) {
  // Both steps use static calls, so they work with a null manager, and they write only when the
  // stored value is missing.
  if (!PlayerDataManager::GetUnlockSkin(TypeEquipment::SKILL, 0)) PlayerDataManager::SetUnlockSkin(TypeEquipment::SKILL, 0);
  if (PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKILL) == -1) PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKILL, 0);
}

int Profile::GetGold() const { return PlayerDataManager::GetGold(); }
int Profile::GetKey() const { return PlayerDataManager::GetKey(); }
int Profile::GetNumberPlay() const { return PlayerDataManager::GetNumberPlay(); }
void Profile::SetNumberPlay(int num) { PlayerDataManager::SetNumberPlay(num); }

void Profile::AddGold(int goldBonus, std::string_view /*analytic*/) {
  // Stored before Notify, so a listener that reads the balance gets the new one.
  PlayerDataManager::SetGold(SaturatingAdd(PlayerDataManager::GetGold(), goldBonus));
  Notify(TypeItem::Coin);
}

void Profile::AddKey(int amount, std::string_view /*analytic*/) {
  PlayerDataManager::SetKey(SaturatingAdd(PlayerDataManager::GetKey(), amount));
  if (amount == 1) Notify(TypeItem::Key);
}

void Profile::Notify(TypeItem item) const {
  if (PlayerDataManager* data = data_.Get()) data->actionUITop.Invoke(item);
}

}  // namespace game
