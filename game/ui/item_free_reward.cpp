/*
 * Places one marker on the bar and settles whether its reward is owned, due or still locked. Bind
 * comes before Init, so that the bar's width is known when the marker is placed. Init also hands
 * the reward out, so merely setting up a marker whose spins are reached opens the popup and
 * unlocks the item.
 */
#include "game/ui/item_free_reward.h"

#include "game/game/game_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/reward_items.h"
#include "game/ui/ui_controller.h"

namespace game {

void ItemFreeReward::Bind(engine::Widget& r) {
  root = &r;
  icon = r.Find("icon");
  txtNumberSpin = r.Find("txtNumberSpin");
  imgBg = r.Find("imgBg");
  if (engine::Widget* bar = r.parent(); bar && !bar->children().empty()) WidthBar = bar->children().front()->rect.sizeDelta.x;
}

void ItemFreeReward::Init(const RewardEndGame& data) {
  if (txtNumberSpin) txtNumberSpin->text = std::to_string(data.NumberWin);
  if (!reward_items::Owned(data)) {
    bgIndex = 1;
    if (PlayerDataManager::GetNumberWatchVideoSpin() >= data.NumberWin) {
      // The wheel's gift: the popup is opened before the item is unlocked, so its claim pays
      // the record's coins.
      RewardEndGame gift{data.Type, data.Id, data.NumberWin, 1000};
      // A set openReward takes the controller's place, so no GameManager is needed then.
      if (openReward) {
        openReward(gift);
      } else if (GameManager* gm = GameManager::Instance; gm && gm->GetUiController()) {
        gm->GetUiController()->OpenPopupReward(gift, TypeDialogReward::LUCKY_WHEEL);
      }
      PlayerDataManager::SetUnlockSkin(data.Type, data.Id);
      bgIndex = 0;
    }
  } else {
    bgIndex = 0;
  }
  if (imgBg) imgBg->color = listSprBg[bgIndex];
  if (icon) icon->text = reward_items::CoinIcon();
  // With a width of 737, a marker for 10 spins stands at 368.5.
  if (root) root->rect.anchoredPosition = {WidthBar * static_cast<float>(data.NumberWin) / 20.0f, 10};
}

}  // namespace game
