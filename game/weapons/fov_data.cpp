/*
 * Keeps one shared geometry record per role in a fixed table of five slots, indexed by the role's
 * number and filled with the defaults on first use. The pointer that For lends out is to be relied
 * on only until Set or Reset replaces that slot.
 */
#include "game/weapons/fov_data.h"

#include <array>

namespace game {

namespace {
std::array<std::shared_ptr<FovRecord>, 5>& Table() {
  static std::array<std::shared_ptr<FovRecord>, 5> table;
  static bool filled = false;
  if (!filled) {
    // Set before the call: Reset asks for Table again and would recurse without end if the flag
    // were still false.
    filled = true;
    WeaponGeometry::Reset();
  }
  return table;
}
}  // namespace

void WeaponGeometry::Reset() {
  auto& t = Table();
  t[static_cast<size_t>(Role::Human)] = std::make_shared<EmptyData>();
  t[static_cast<size_t>(Role::Sword)] = std::make_shared<ConeFOVData>(90.0f, 4.0f, 30);
  auto hunter = std::make_shared<RectangleFOVData>();
  hunter->size = {1.5f, 9.0f};
  t[static_cast<size_t>(Role::Hunter)] = hunter;
  t[static_cast<size_t>(Role::Monster)] = std::make_shared<ConeFOVData>(75.0f, 3.0f, 25);
  t[static_cast<size_t>(Role::Bat)] = std::make_shared<ConeFOVData>(120.0f, 3.5f, 30);
}

const FovRecord* WeaponGeometry::For(Role role) {
  auto i = static_cast<size_t>(role);
  auto& t = Table();
  return i < t.size() ? t[i].get() : nullptr;
}

void WeaponGeometry::Set(Role role, std::shared_ptr<FovRecord> record) {
  auto i = static_cast<size_t>(role);
  auto& t = Table();
  if (i < t.size()) t[i] = std::move(record);
}

}  // namespace game
