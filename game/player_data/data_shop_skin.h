#pragma once
// The shop's unlock terms, one list per item type.
#include <vector>

#include "game/player_data/data_shop.h"

namespace game {

class DataShopSkin {
 public:
  std::vector<DataShop> listDataShopHats;
  std::vector<DataShop> listDataShopSkins;
  std::vector<DataShop> listDataShopPets;
  std::vector<DataShop> listDataShopSkills;
  /// The list of a type; nullptr for COIN.
  std::vector<DataShop>* ListOf(TypeEquipment type);
  template <class V>
  void Fields(V& v) {
    v("listDataShopHats", listDataShopHats);
    v("listDataShopSkins", listDataShopSkins);
    v("listDataShopPets", listDataShopPets);
    v("listDataShopSkills", listDataShopSkills);
  }
};

}  // namespace game
