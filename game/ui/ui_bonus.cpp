/*
 * Finds the four bonus buttons and their labels in the layout, works out where each button stands
 * and where it waits off screen, and passes the frame updates down to them. OnCreate must run
 * before Setup, which dereferences the button pointers filled there.
 */
#include "game/ui/ui_bonus.h"

#include <cmath>

namespace game {

namespace {
/// The layout places a button where it shows; it hides past the nearer side of the screen.
void Place(Bonus& b, engine::Widget& button) {
  b.showX = button.rect.anchoredPosition.x;
  // At x -100 and width 120, away is 260: a button anchored on the right hides at 160. One on the
  // left at x 100 hides at -160.
  float away = std::fabs(b.showX) + button.rect.sizeDelta.x + 40;
  b.hideX = b.showX + (button.rect.anchorMin.x >= 0.5f ? away : -away);
}
}  // namespace

void UiBonus::OnCreate() {
  btnEye = &Button("btnEye");
  btnInvisible = &Button("btnInvisible");
  btnStealth = &Button("btnStealth");
  btnWeapon = &Button("btnWeapon");
  eye.Bind(Text("imgEyeIcon"), Text("txtEyeTime"));
  for (const char* l : {"btnEyeLabel", "btnInvisibleLabel", "btnStealthLabel", "btnWeaponLabel"})
    labels.emplace_back(&Text(l));
  Place(eye, *btnEye);
  Place(invisible, *btnInvisible);
  Place(stealth, *btnStealth);
  Place(weapon, *btnWeapon);
}

void UiBonus::Setup(GameFSM* fsm) {
  // A second call must not attach the bonuses to the states again.
  if (setUp_) return;
  setUp_ = true;
  eye.Setup(*btnEye, fsm);
  invisible.Setup(*btnInvisible, fsm);
  stealth.Setup(*btnStealth, fsm);
  weapon.Setup(*btnWeapon, fsm);
  Show(true, false);
}

void UiBonus::OnUpdate(float dt) {
  for (BonusText& l : labels) l.OnUpdate();
  eye.OnUpdate(dt);
  invisible.OnUpdate(dt);
  stealth.OnUpdate(dt);
  weapon.OnUpdate(dt);
}

}  // namespace game
