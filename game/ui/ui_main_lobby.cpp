#include "game/ui/ui_main_lobby.h"

#include "game/game/game_manager.h"
#include "game/player_data/profile.h"

namespace game {

void UiMainLobby::OnCreate() {
  btnHide = &Button("btnHide");
  btnLuckySpin = &Button("btnLuckySpin");
  btnSkin = &Button("btnSkin");
  btnSetting = &Button("btnSetting");
  btnGift = &Button("btnGift");
  btnRoom = &Button("btnRoom");
  txtCurrentLevel = &Text("txtCurrentLevel");
  for (int i = 0; i < 3; ++i) listImgKeys[i] = &Text("imgKey" + std::to_string(i));
  OnClick(*btnHide, [this] { OnClickBtnPlay(); });
}

void UiMainLobby::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  if (isShow) Init();
}

void UiMainLobby::Init() {
  GameManager* gm = GameManager::Instance;
  if (gm) txtCurrentLevel->text = "关卡 " + std::to_string(gm->GetDataLevel().displayLevel);
  SetLayoutKey();
}

void UiMainLobby::SetLayoutKey() {
  GameManager* gm = GameManager::Instance;
  int keys = gm && gm->GetProfile() ? gm->GetProfile()->GetKey() : 0;
  int full = KeysShown(keys);
  for (int i = 0; i < 3; ++i) listImgKeys[i]->color = i < full ? engine::Color(1, 0.82f, 0.2f, 1) : engine::Color(1, 1, 1, 0.3f);
}

void UiMainLobby::OnClickBtnPlay() {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->CurrentLevelManager() || gm->IsLevelLoading()) return;
  Show(false, true);
  gm->StartCurrentLevel();
}

}  // namespace game
