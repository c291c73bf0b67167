#pragma once
// The texts one kind of local notification draws its title and body from.
#include <string>
#include <vector>

#include "game/game/game_types.h"

namespace game {

struct DataNoti {
  TypeNoti Type = TypeNoti::None;  ///< the key of this entry in DataNotification
  std::vector<std::string> ListTitles;
  std::vector<std::string> ListContents;
  template <class V>
  void Fields(V& v) {
    v("Type", Type);
    v("ListTitles", ListTitles);
    v("ListContents", ListContents);
  }
};

}  // namespace game
