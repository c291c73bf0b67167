/*
 * Opens and closes the room screen and keeps its offers, coins and camera in step. Show does its
 * work only when the visibility changes: opening hides the top bar, draws the offers, subscribes
 * to upgrades and starts the camera glide, and closing glides back. An upgrade event from one
 * button runs Refresh over all of them. Drags go to the scroll camera, which Scroller looks up at
 * each event.
 */
#include "game/ui/ui_room.h"

#include "engine/core/game_object.h"
#include "game/characters/camera_controller.h"
#include "game/game/game_manager.h"
#include "game/house/house_system.h"
#include "game/house/scroll_camera.h"
#include "game/house/tween_cam.h"
#include "game/player_data/profile.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_top.h"

namespace game {
namespace {
ScrollCamera* Scroller() {
  HouseSystem* hs = HouseSystem::Instance;
  return hs && hs->orthoCam ? hs->orthoCam->GetComponent<ScrollCamera>() : nullptr;
}
}  // namespace

void UiRoom::OnCreate() {
  btnBack = &Button("btnBack");
  dragArea = &W("dragArea", engine::WidgetKind::DragArea);
  txtCoin = &Text("txtCoin");
  for (int i = 0; i < ITEM_COUNT; ++i) {
    UIItem& item = UIItems[static_cast<size_t>(i)];
    item.Bind(*canvas_, i, this);
    // The reference holds because the buttons sit in a fixed array inside the screen; moving or
    // copying the screen would leave it pointing at the old one.
    OnClick(*item.buyBtn, [&item] { item.OnClickBtnBuy(); });
  }
  OnClick(*btnBack, [this] { OnClickBtnBack(); });
  dragSubs_.push_back(dragArea->onPointerDown.Subscribe([](const engine::PointerEventData& e) {
    if (ScrollCamera* s = Scroller()) s->OnPointerDown(e.position);
  }));
  dragSubs_.push_back(dragArea->onDrag.Subscribe([](const engine::PointerEventData& e) {
    if (ScrollCamera* s = Scroller()) s->OnDrag(e.position);
  }));
}

void UiRoom::Refresh() {
  for (int i = 0; i < ITEM_COUNT; ++i) UIItems[static_cast<size_t>(i)].Init(i);
}

void UiRoom::Show(bool isShown, bool isHideMain) {
  // Tested before the base Show can change isShow. A repeated Show(true) must not redraw the
  // offers or restart the glide.
  if (isShown == isShow) {
    UICanvas::Show(isShown, isHideMain);
    return;
  }
  GameManager* gm = GameManager::Instance;
  UiController* ui = gm ? gm->uiController : nullptr;
  if (!tweenCam && gm && gm->mainCamera) tweenCam = gm->mainCamera->GetComponent<TweenCam>();
  if (isShown) {
    if (ui && ui->UiTopScreen) ui->UiTopScreen->Show(false, true);
    // The room system listens first (it attached at start), so a refresh reads the new level.
    refreshSubs_.clear();
    Refresh();
    for (UIItem& item : UIItems) refreshSubs_.push_back(item.EventUpgradeItem.Subscribe([this](int) { Refresh(); }));
    if (tweenCam) tweenCam->StartTween();
  } else {
    if (tweenCam) tweenCam->StartTweenBack();
  }
  UICanvas::Show(isShown, isHideMain);
}

void UiRoom::OnClickBtnBack() {
  GameManager* gm = GameManager::Instance;
  UiController* ui = gm ? gm->uiController : nullptr;
  if (ui) ui->OpenMainLobby(true);
  // Show(false) does not bring the top bar back, so any other way out of the room has to do this
  // too.
  if (ui && ui->UiTopScreen) ui->UiTopScreen->Show(true, true);
  Show(false, true);
  if (ui) ui->ShowUpgradePanel(ui->upgradePanelShown);
}

void UiRoom::OnUpdate(float) {
  if (!isShow) return;
  GameManager* gm = GameManager::Instance;
  // Read on every frame while open, so a purchase shows without an event.
  if (gm && gm->GetProfile()) txtCoin->text = std::to_string(gm->GetProfile()->GetGold());
}

}  // namespace game
