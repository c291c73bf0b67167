/*
 * Reads and writes each piece's level as one integer preference, with no range check of its own.
 */
#include "game/house/house_system_data.h"

#include "engine/storage/player_prefs.h"

namespace game {

int HouseSystemData::GetItemLevel(int id) { return engine::PlayerPrefs::GetInt(Key(id), 0); }
void HouseSystemData::SetItemLevel(int id, int level) { engine::PlayerPrefs::SetInt(Key(id), level); }

}  // namespace game
