#pragma once
// Where the room's piece levels are kept: the integer "ItemRoom<id>", 0 when absent.
#include <string>

namespace game {

class HouseSystemData {
 public:
  static std::string Key(int id) { return "ItemRoom" + std::to_string(id); }
  static int GetItemLevel(int id);
  static void SetItemLevel(int id, int level);
};

}  // namespace game
