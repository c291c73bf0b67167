#pragma once
// Local notification texts by kind. Content lists the entries; each names its kind.
#include <map>
#include <vector>

#include "game/player_data/data_noti.h"

namespace game {

class DataNotification {
 public:
  std::vector<DataNoti> entries;
  /// Built by CatalogueCheck from `entries` (a repeated kind keeps the first).
  std::map<TypeNoti, DataNoti> DictDataNoti;
  /// The texts of a kind, or nullptr.
  const DataNoti* Get(TypeNoti type) const {
    auto it = DictDataNoti.find(type);
    return it == DictDataNoti.end() ? nullptr : &it->second;
  }
  template <class V>
  void Fields(V& v) {
    v("DictDataNoti", entries);
  }
};

}  // namespace game
