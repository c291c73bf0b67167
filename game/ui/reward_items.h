#pragma once
// What the reward screens read and pay through: the player's coins and keys, the unlock state
// of items, their icons and the end-of-level reward ladder. Each answers sensibly when the game
// has no player data (screens on their own in tests).
#include <string>
#include <string_view>

#include "game/player_data/reward_end_game.h"

namespace game {

class DataRewardEndGame;

namespace reward_items {

/// The icon glyph of the coin, or of an item by type ("" when the catalogue lacks it).
std::string CoinIcon();
std::string ItemIcon(TypeEquipment type, int id);
/// The coin icon when the reward's item is owned (always for COIN), else the item's icon.
std::string IconOf(const RewardEndGame& reward);
/// Whether the item counts as owned: unlocked, a coin reward, or an item the catalogue lacks
/// (logged unless `quiet`), which can then only pay its coins.
bool Owned(const RewardEndGame& reward, bool quiet = false);
void AddGold(int amount, std::string_view reason);
void AddKey(int amount, std::string_view reason);
int Keys();
/// The end-of-level reward ladder, or nullptr.
const DataRewardEndGame* Ladder();

}  // namespace reward_items
}  // namespace game
