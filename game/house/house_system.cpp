/*
 * Keeps the room's pieces in step with their stored levels. Start shows each piece at its stored
 * level, then subscribes to the upgrade events of the room screen's items. An event carries an
 * item id, which is both the index in ItemRooms and the number in the storage key. Reads clamp the
 * stored level to what the piece can show, and only an accepted upgrade writes a new one.
 */
#include "game/house/house_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/game/game_manager.h"
#include "game/house/house_system_data.h"
#include "game/house/item_room.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_room.h"

namespace game {

HouseSystem* HouseSystem::Instance = nullptr;

void HouseSystem::Awake() {
  Instance = this;
  if (GameManager::Instance) GameManager::Instance->houseSystem = this;
}

void HouseSystem::Start() {
  Init();
  GameManager* gm = GameManager::Instance;
  if (gm && gm->uiController && gm->uiController->UiRoomScreen)
    for (UIItem& item : gm->uiController->UiRoomScreen->UIItems) Listen(item.EventUpgradeItem);
}

void HouseSystem::OnDestroy() {
  // The subscribed handlers capture `this`, so they are dropped along with the component.
  subs_.clear();
  // Cleared only while it still points here: another room may have taken the slot in its own
  // Awake.
  if (Instance == this) Instance = nullptr;
  if (GameManager::Instance && GameManager::Instance->houseSystem == this) GameManager::Instance->houseSystem = nullptr;
}

ItemRoom* HouseSystem::Piece(int id) const {
  if (id < 0 || id >= static_cast<int>(ItemRooms.size())) return nullptr;
  return ItemRooms[static_cast<size_t>(id)];
}

int HouseSystem::MaxLevelOf(int id) const {
  ItemRoom* p = Piece(id);
  return p ? p->GetMaxLevel() : -1;
}

int HouseSystem::LevelOf(int id) const {
  int stored = HouseSystemData::GetItemLevel(id);
  // An unknown id, or a piece with an empty list of looks, answers -1. Raising that to 0 keeps the
  // bounds in order, which std::clamp requires.
  int max = std::max(MaxLevelOf(id), 0);
  return std::clamp(stored, 0, max);
}

void HouseSystem::Init() {
  for (int id = 0; id < static_cast<int>(ItemRooms.size()); ++id) {
    ItemRoom* p = ItemRooms[static_cast<size_t>(id)];
    if (!p) continue;
    int stored = HouseSystemData::GetItemLevel(id);
    int level = LevelOf(id);
    // A save from a room with more looks (or an edited one) is shown as far as this room goes;
    // the stored value is left alone so that a later room with the looks shows it again.
    if (level != stored)
      engine::Log::Warning("room: " + HouseSystemData::Key(id) + " = " + std::to_string(stored) + " is past what " +
                           p->name() + " has (0.." + std::to_string(p->GetMaxLevel()) + "); showing level " +
                           std::to_string(level));
    p->SetLevel(level);
  }
}

void HouseSystem::HouseSystem_EventUpgradeItem(int id) {
  ItemRoom* p = Piece(id);
  if (!p) {
    engine::Log::Error("room: no piece with id " + std::to_string(id));
    return;
  }
  // Counts from the clamped level: a stored 7 on a piece with levels 0..3 reads as 3, so the
  // upgrade to 4 is refused and the 7 stays stored.
  int level = LevelOf(id) + 1;
  if (level > p->GetMaxLevel()) {
    engine::Log::Warning("Upgrade level invalid: " + p->name() + " is at its last look");
    return;
  }
  p->SetLevel(level);
  HouseSystemData::SetItemLevel(id, level);
}

void HouseSystem::Listen(engine::Event<int>& eventUpgradeItem) {
  subs_.push_back(eventUpgradeItem.Subscribe([this](int id) { HouseSystem_EventUpgradeItem(id); }));
}

}  // namespace game
