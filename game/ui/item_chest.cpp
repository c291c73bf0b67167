/*
 * Takes one chest from layout lookup to payout. Bind comes first, because Init and the click use
 * the widget pointers unchecked; Init then closes the chest, and a click spends one key for random
 * coins or the popup's prize. Chests of one popup share its IsOpenPrize flag, which lets the prize
 * out once until an Init clears it.
 */
#include "game/ui/item_chest.h"

#include "engine/core/random.h"
#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/popup_chest_key.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/reward_items.h"

namespace game {

void ItemChest::Bind(engine::Canvas& canvas, int index) {
  std::string n = std::to_string(index);
  btnChest = &canvas.Require("btnChest" + n, engine::WidgetKind::Button);
  imgIconReward = &canvas.Require("imgIconReward" + n, engine::WidgetKind::Text);
  objRewardCoin = &canvas.Require("objRewardCoin" + n, engine::WidgetKind::Text);
  txtAmountCoin = &canvas.Require("txtAmountCoin" + n, engine::WidgetKind::Text);
  objLight = &canvas.Require("objLight" + n, engine::WidgetKind::Image);
  // Kept because a click moves the icon to 0 for a lone item and must restore this place when
  // coins stand beside it.
  iconX_ = imgIconReward->rect.anchoredPosition.x;
}

void ItemChest::Init(PopupChestKey* popup, const RewardEndGame& r) {
  popupChestKey = popup;
  reward = r;
  paidCoins = 0;
  btnChest->SetActive(true);
  objRewardCoin->SetActive(false);
  txtAmountCoin->SetActive(false);
  imgIconReward->SetActive(false);
  objLight->SetActive(false);
  // The flag is the popup's, so initialising one chest makes the prize available again to them
  // all.
  if (popup) popup->IsOpenPrize = false;
}

void ItemChest::OnClickBtnChest() {
  // A hidden button marks an opened chest, so a repeated click spends no second key.
  if (!popupChestKey || !btnChest->activeSelf()) return;
  if (reward_items::Keys() <= 0) {
    if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show("钥匙不足");
    return;
  }
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundReward();
  objLight->SetActive(true);
  btnChest->SetActive(false);
  if (popupChestKey->NumberWatchVideo <= 0 || popupChestKey->IsOpenPrize) {
    int coins = engine::Random::Range(100, 250);  // 100..249
    objRewardCoin->SetActive(true);
    txtAmountCoin->text = "+" + std::to_string(coins);
    txtAmountCoin->SetActive(true);
    imgIconReward->SetActive(false);
    reward_items::AddGold(coins, "video_reward_chest_key");
    paidCoins = coins;
  } else {
    objRewardCoin->SetActive(false);
    popupChestKey->IsOpenPrize = true;
    // An owned prize is paid as its replacement coins instead of being unlocked again.
    if (reward_items::Owned(reward)) {
      imgIconReward->text = reward_items::CoinIcon();
      imgIconReward->rect.anchoredPosition.x = iconX_;
      txtAmountCoin->text = "+" + std::to_string(reward.NumberCoinReplace);
      txtAmountCoin->SetActive(true);
      reward_items::AddGold(reward.NumberCoinReplace, "video_reward_chest_key");
      paidCoins = reward.NumberCoinReplace;
    } else {
      txtAmountCoin->SetActive(false);
      imgIconReward->text = reward_items::ItemIcon(reward.Type, reward.Id);
      // Alone in the chest, the item stands in its middle.
      imgIconReward->rect.anchoredPosition.x = 0;
      PlayerDataManager::SetUnlockSkin(reward.Type, reward.Id);
    }
    imgIconReward->SetActive(true);
    // Advances for both forms of the prize, item or coins; a plain coin chest leaves the index
    // alone.
    PlayerDataManager::SetCurrentIndexRewardEndGame(PlayerDataManager::GetCurrentIndexRewardEndGame() + 1);
  }
  // Every opening that gets this far costs one key, and the popup's key layout is set after the
  // count has changed.
  reward_items::AddKey(-1, "video_reward_chest_key");
  popupChestKey->SetLayoutKey();
}

}  // namespace game
