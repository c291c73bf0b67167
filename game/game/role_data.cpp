#include "game/game/role_data.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace game {

int RoleData::GetIdWeaponRandom() {
  // A bag left over from a longer weapon list would hand out indices that no longer exist.
  if (listIdWeaponRandom.size() > weapons.size()) listIdWeaponRandom.clear();
  if (listIdWeaponRandom.empty()) {
    for (int i = 0; i < static_cast<int>(weapons.size()); ++i) listIdWeaponRandom.push_back(i);
  }
  if (listIdWeaponRandom.empty()) {
    engine::Log::Error("RoleData.GetIdWeaponRandom: the role has no weapons");
    return -1;
  }
  int pos = engine::Random::Range(0, static_cast<int>(listIdWeaponRandom.size()));
  int id = listIdWeaponRandom[static_cast<size_t>(pos)];
  listIdWeaponRandom.erase(listIdWeaponRandom.begin() + pos);
  return id;
}

}  // namespace game
