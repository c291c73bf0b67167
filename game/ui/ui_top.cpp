/*
 * Polls the profile on every update and eases the coin counter towards it.
 */
#include "game/ui/ui_top.h"

#include "game/game/game_manager.h"
#include "game/player_data/profile.h"
#include "game/ui/ui_main_lobby.h"

namespace game {

void UiTop::OnCreate() {
  txtGold = &Text("txtGold");
  btnSetting = &Button("btnSetting");
  for (int i = 0; i < 3; ++i) listImgKeys[i] = &Text("imgKey" + std::to_string(i));
  Refresh();
  // Snaps to the coins just read, so a new bar does not count up from 0.
  tmpCoin = target_;
  t_ = 1;
  txtGold->text = std::to_string(tmpCoin);
}

void UiTop::Refresh() {
  GameManager* gm = GameManager::Instance;
  Profile* p = gm ? gm->GetProfile() : nullptr;
  if (!p) return;
  if (p->GetGold() != target_) {
    // Starting from the shown value keeps a change in mid-count from jumping.
    from_ = tmpCoin;
    target_ = p->GetGold();
    t_ = 0;
  }
  int full = UiMainLobby::KeysShown(p->GetKey());
  for (int i = 0; i < 3; ++i) listImgKeys[i]->color = i < full ? engine::Color(1, 0.82f, 0.2f, 1) : engine::Color(1, 1, 1, 0.3f);
}

void UiTop::OnUpdate(float dt) {
  Refresh();
  if (t_ >= 1) return;
  t_ = std::min(1.0f, t_ + dt / 0.3f);
  // From 100 to 400, half the time gives 250; the end takes target_ itself, so rounding cannot
  // miss it.
  tmpCoin = t_ >= 1 ? target_ : from_ + static_cast<int>((target_ - from_) * t_);
  txtGold->text = std::to_string(tmpCoin);
}

}  // namespace game
