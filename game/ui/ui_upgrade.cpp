#include "game/ui/ui_upgrade.h"

#include "game/player_data/player_data_manager.h"

namespace game {

void UIUpgrade::OnCreate() {
  items[0].Bind(*canvas_, "itemSpeed", Stats::Type::Speed, this);
  items[1].Bind(*canvas_, "itemAtkSpeed", Stats::Type::AtkSpeed, this);
}

void UIUpgrade::Show(bool isShown, bool isHideMain) {
  bool was = isShow;
  UICanvas::Show(isShown, isHideMain);
  if (isShow && !was) InitAll();
}

void UIUpgrade::OnUpdate(float dt) {
  for (auto& item : items) item.Update(dt);
  // Coins that arrive while the panel is open (a reward in the lobby) may make a level affordable.
  if (!isShow) return;
  int gold = PlayerDataManager::GetGold();
  if (gold != shownGold_) InitAll();
}

void UIUpgrade::InitAll() {
  shownGold_ = PlayerDataManager::GetGold();
  for (auto& item : items) item.Init();
}

}  // namespace game
