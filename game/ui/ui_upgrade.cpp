#include "game/ui/ui_upgrade.h"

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
}

void UIUpgrade::InitAll() {
  for (auto& item : items) item.Init();
}

}  // namespace game
