/*
 * Offers the next look of a house piece on a button, paid with coins or by a reward video. Bind
 * finds the widgets and must come before Init, which sets the picture and draws the kind of
 * payment. A click takes the offered path, and a completed purchase ends in EventUpgradeItem with
 * the item's id; applying the upgrade is left to that event's listeners.
 */
#include "game/ui/ui_item.h"

#include <algorithm>

#include "game/game/game_manager.h"
#include "game/house/house_system.h"
#include "game/house/house_system_data.h"
#include "game/house/house_system_texture.h"
#include "game/player_data/profile.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_random.h"
#include "game/ui/waiting_canvas.h"

namespace game {
namespace {
Profile* PlayerProfile() { return GameManager::Instance ? GameManager::Instance->GetProfile() : nullptr; }
}  // namespace

void UIItem::Bind(engine::Canvas& canvas, int index, UiRoom* room) {
  houseSystemUI = room;
  const std::string n = "item" + std::to_string(index);
  buyBtn = &canvas.Require(n, engine::WidgetKind::Button);
  // The button is its own background, so the colour Init sets tints the button itself.
  background = buyBtn;
  icon = &canvas.Require(n + "Icon", engine::WidgetKind::Text);
  coinBtn = &canvas.Require(n + "Coin", engine::WidgetKind::Group);
  coinText = &canvas.Require(n + "CoinText", engine::WidgetKind::Text);
  videoBtn = &canvas.Require(n + "Video", engine::WidgetKind::Group);
  videoText = &canvas.Require(n + "VideoText", engine::WidgetKind::Text);
}

void UIItem::Init(int itemId) {
  ItemId = itemId;
  HouseSystem* hs = HouseSystem::Instance;
  const HouseSystemTexture* tex = hs ? hs->houseSystemTexture : nullptr;
  // Without a house system the level comes from the stored data, where a negative level counts as
  // 0.
  int level = hs ? hs->LevelOf(itemId) : std::max(HouseSystemData::GetItemLevel(itemId), 0);
  static const std::vector<HouseSprite> none;
  const std::vector<HouseSprite>& sprites =
      tex && itemId >= 0 && itemId < static_cast<int>(tex->itemTextures.size()) ? tex->itemTextures[static_cast<size_t>(itemId)].sprites
                                                                               : none;
  auto setIcon = [&](int l) {
    if (sprites.empty()) return;
    const HouseSprite& s = sprites[static_cast<size_t>(std::clamp(l, 0, static_cast<int>(sprites.size()) - 1))];
    icon->text = s.glyph;
    icon->color = s.color;
  };
  // Shows the current look first, so an item with nothing left to buy keeps it when Init returns
  // early below.
  setIcon(level);
  // The button stops one look before the end of its pictures, and never offers a look the
  // piece itself lacks (which would take the coins and change nothing).
  int last = static_cast<int>(sprites.size()) - 1;
  // With 5 pictures last is 4; a piece whose own limit is 3 stops at level 3. Without pictures
  // last is -1, so level 0 already disables the button.
  if (hs) last = std::min(last, hs->MaxLevelOf(itemId));
  if (level >= last) {
    DisableBuyOption();
    return;
  }
  setIcon(level + 1);
  coinText->text = std::to_string(PRICE);
  videoText->text = "免费 0/1";
  buyBtn->interactable = true;
  Profile* p = PlayerProfile();
  // Coins are offered only if the player can pay and the draw reaches 0.5; otherwise it is the
  // video. When the gold is short, no random number is drawn.
  bool coin = p && p->GetGold() >= PRICE && UiRandom::value() >= 0.5f;
  if (tex && tex->UIBackground.size() >= 2) background->color = tex->UIBackground[coin ? 0 : 1];
  coinBtn->SetActive(coin);
  videoBtn->SetActive(!coin);
}

void UIItem::DisableBuyOption() {
  coinBtn->SetActive(false);
  videoBtn->SetActive(false);
  buyBtn->interactable = false;
}

void UIItem::OnClickBtnBuy() {
  if (!buyBtn->interactable) return;
  if (CoinOffered())
    BuyWithCoin();
  else if (VideoOffered())
    BuyWithVideo();
}

void UIItem::BuyWithCoin() {
  Profile* p = PlayerProfile();
  // The offer was drawn when the screen opened; coins spent since must not go below zero.
  if (!p || p->GetGold() < PRICE) {
    // Refreshes the offer: with too little gold, Init can now only offer the video or disable the
    // button.
    Init(ItemId);
    return;
  }
  p->AddGold(-PRICE, "house_system");
  EventUpgradeItem.Invoke(ItemId);
}

void UIItem::BuyWithVideo() {
  WaitingCanvas::ShowWaiting();
  // The callback may run after Init has given this item another id; the copy keeps the reward on
  // the piece that was clicked.
  int id = ItemId;
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [this, id](int) {
        WaitingCanvas::HideWaiting();
        EventUpgradeItem.Invoke(id);
      },
      "video_house_system", true);
  // For these two results the waiting screen is taken down here and the player is told why;
  // otherwise hiding it is left to the callback.
  if (s == RewardAdStatus::NoVideoNoInterstitialReward || s == RewardAdStatus::NoInternet) {
    WaitingCanvas::HideWaiting();
    if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
  }
}

}  // namespace game
