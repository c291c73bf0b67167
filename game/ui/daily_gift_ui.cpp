/*
 * Follows the lobby's visibility and, while shown, reads the gift's state again every frame, so
 * the button goes from countdown to free without an event. A tap opens the gift first, then hands
 * the coins to the popup, or claims them directly when there is no UI controller.
 */
#include "game/ui/daily_gift_ui.h"

#include "engine/core/random.h"
#include "game/game/game_manager.h"
#include "game/ui/reward_claim.h"
#include "game/ui/ui_controller.h"

namespace game {

void DailyGiftUI::OnCreate() {
  btnReward = &Button("btnReward");
  timer = &Text("timer");
  OnClick(*btnReward, [this] { OnClickReward(); });
}

void DailyGiftUI::OnUpdate(float /*dt*/) {
  // Show is called only on a frame where the two states differ.
  if (lobby && lobby->IsShow() != isShow) Show(lobby->IsShow(), true);
  if (isShow) Refresh();
}

void DailyGiftUI::Refresh() {
  if (dailyGift.IsAvailable()) {
    btnReward->interactable = true;
    timer->text = "免费!";
  } else {
    btnReward->interactable = false;
    timer->text = DailyGift::TimerText(dailyGift.TimeToNextOpen());
  }
}

void DailyGiftUI::OnClickReward() {
  // A tap that reaches the button in the frame its gift was taken pays nothing twice.
  if (!dailyGift.IsAvailable()) return;
  dailyGift.Open();
  RewardEndGame reward{TypeEquipment::COIN, 0, 0, engine::Random::Range(200, 500)};
  GameManager* gm = GameManager::Instance;
  if (UiController* ui = gm ? gm->GetUiController() : nullptr) ui->OpenPopupReward(reward, TypeDialogReward::LUCKY_WHEEL);
  else ClaimReward(reward);
  Refresh();
}

}  // namespace game
