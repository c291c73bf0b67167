/*
 * Counts down on a popup and then asks for an interstitial if the game is still in play. Show
 * resets the count only on a real opening, OnUpdate spends game time on the ring and the number,
 * and closing clears counting, which stops both.
 */
#include "game/ui/ui_inter_show_popup.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/runtime.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

void UIInterShowPopup::OnCreate() {
  bound = &Image("bound");
  timeTxt = &Text("timeTxt");
}

std::string UIInterShowPopup::Format(int seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  return buf;
}

void UIInterShowPopup::UpdateCountDownUI(int time) { timeTxt->text = Format(time); }

void UIInterShowPopup::Show(bool isShown, bool isHideMain) {
  if (isShown && !isShow) {
    bound->fillAmount = 1;
    fillTime_ = 0;
    remaining = 5;
    UpdateCountDownUI(remaining);
    --remaining;
    tick_ = 1;
    counting = true;
    interRequested = false;
  } else if (!isShown && isShow) {
    bound->fillAmount = 1;
    counting = false;
  }
  UICanvas::Show(isShown, isHideMain);
}

void UIInterShowPopup::OnUpdate(float) {
  if (!isShow || !counting) return;
  float dt = engine::Time::deltaTime();
  fillTime_ += dt;
  bound->fillAmount = std::max(0.0f, 1.0f - fillTime_ / 5.0f);
  tick_ -= dt;
  while (counting && tick_ <= 0) {
    // Adding 1 instead of setting it carries over the excess of a long frame, and the loop catches
    // up on several ticks.
    tick_ += 1;
    // remaining holds the next number to show: 5 appears at once, 4 after one second and 0 after
    // five. The sixth tick finds -1 and closes the notice.
    if (remaining < 0) {
      counting = false;
      GameManager* gm = GameManager::Instance;
      if (gm && gm->GameStateController() && gm->GameStateController()->CurrentGameState() == GameState::IN_GAME) {
        interRequested = true;
        gm->ShowInterAds("ingame_inter");
      }
      Show(false, true);
      return;
    }
    UpdateCountDownUI(remaining);
    --remaining;
  }
}

}  // namespace game
