/*
 * Turns a catalogue entry into a picture and buttons, and carries out what the buttons do. Init
 * derives the visible state from stored data, so buying, removing and watching a video store their
 * result first and then call Init again. Bind must come before Init, which uses the widgets
 * unchecked. A video unlock spans frames: the click starts a routine, Update keeps asking for an
 * ad until it gets an answer or time runs out, and the reward comes in through OnRewardedVideo.
 */
#include "game/ui/item_skin_shop.h"

#include "engine/core/log.h"
#include "engine/ui/ui_layout.h"
#include "game/game/game_manager.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/services/ad_manager.h"
#include "game/services/analytics.h"
#include "game/sound/sound_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/shop_character.h"
#include "game/ui/waiting_canvas.h"

namespace game {

namespace {
// In the order of TypeButtonBehavior: Bind passes the array index on as the behaviour id, so the
// two must change together.
constexpr const char* BUTTON_SUFFIX[5] = {"_btnSpin", "_btnCoin", "_btnVideo", "_btnRemove", "_btnUse"};
constexpr float VIDEO_RETRY_SECONDS = 0.5f;
// Leaves room for about four tries: one at once, then one each time more than half a second has
// passed.
constexpr float VIDEO_GIVE_UP_SECONDS = 2.0f;

// Reads the profile when there is one, otherwise the stored gold. AddGold chooses the same way, so
// a price is checked and charged against the same balance.
int Gold() {
  GameManager* gm = GameManager::Instance;
  return gm && gm->GetProfile() ? gm->GetProfile()->GetGold() : PlayerDataManager::GetGold();
}

// A negative amount charges. Without a profile the reason is not recorded.
void AddGold(int amount, const std::string& reason) {
  GameManager* gm = GameManager::Instance;
  if (gm && gm->GetProfile()) gm->GetProfile()->AddGold(amount, reason);
  else PlayerDataManager::SetGold(PlayerDataManager::GetGold() + amount);
}

void Message(const std::string& text) {
  if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show(text);
}
}  // namespace

void ItemSkinShop::Bind(engine::Canvas& canvas, const std::string& name, ShopCharacter* shop) {
  shopCharacter = shop;
  root = &canvas.Require(name, engine::WidgetKind::Image);
  btnView = &canvas.Require(name + "_btnView", engine::WidgetKind::Button);
  icon = &canvas.Require(name + "_icon", engine::WidgetKind::Text);
  txtCoin = &canvas.Require(name + "_txtCoin", engine::WidgetKind::Text);
  txtVideo = &canvas.Require(name + "_txtVideo", engine::WidgetKind::Text);
  for (size_t i = 0; i < listBtnBehavior.size(); ++i) {
    listBtnBehavior[i] = &canvas.Require(name + BUTTON_SUFFIX[i], engine::WidgetKind::Button);
    // The handlers hold this, so the item must stay at its address after Bind. Call Bind once per
    // item, as subs_ is added to and never cleared here.
    subs_.push_back(listBtnBehavior[i]->onClick.Subscribe([this, i] {
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
      OnClickBtnBehaviour(static_cast<int>(i));
    }));
  }
  subs_.push_back(btnView->onClick.Subscribe([this] {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
    OnClickBtnView();
  }));
}

void ItemSkinShop::Init(const DataShop& data) {
  dataShop = data;
  // An imgBg set beforehand is kept; otherwise the background colour goes on the view button.
  if (!imgBg) imgBg = btnView;
  // All off first, so an item that has changed state keeps no button from its old one.
  for (auto* b : listBtnBehavior) b->SetActive(false);
  txtCoin->text = std::to_string(data.numberCoinUnlock);
  const std::string* glyph = IconOf(data.idSkin);
  icon->text = glyph ? *glyph : "?";
  if (!glyph) engine::Log::Warning("ShopCharacter: no icon for item " + std::to_string(data.idSkin) + " of its tab");
  const DataTexture* tex = shopCharacter ? shopCharacter->dataTexture : nullptr;
  auto background = [&](size_t i) {
    engine::Color c;
    // A missing or unreadable colour leaves the current one. Index 0 is for owned, 1 for locked
    // and 2 for equipped.
    if (tex && i < tex->ListSprBgItemShops.size() && engine::ParseColor(tex->ListSprBgItemShops[i], c)) imgBg->color = c;
  };
  auto show = [&](TypeButtonBehavior b) { listBtnBehavior[static_cast<size_t>(b)]->SetActive(true); };
  // Ownership outranks the unlock flags: an owned item returns here with a single button, Use or
  // Remove.
  if (PlayerDataManager::GetUnlockSkin(Type(), data.idSkin)) {
    bool equipped = PlayerDataManager::GetIdEquipSkin(Type()) == data.idSkin;
    show(equipped ? TypeButtonBehavior::REMOVE : TypeButtonBehavior::USE);
    background(equipped ? 2 : 0);
    return;
  }
  background(1);
  int flags = static_cast<int>(data.typeUnlock);
  // The flags are bits, so one item can offer several ways to unlock it.
  if (flags & TypeUnlockSkin::SPIN) show(TypeButtonBehavior::SPIN);
  if (flags & TypeUnlockSkin::COIN) show(TypeButtonBehavior::UNLOCK_BY_COIN);
  if (flags & TypeUnlockSkin::VIDEO) {
    show(TypeButtonBehavior::UNLOCK_BY_VIDEO);
    txtVideo->text = VideoText(PlayerDataManager::GetNumberWatchVideoSkin(Type(), data.idSkin), data.numberVideoUnlock);
  }
  // Two unlock buttons share the bottom row side by side; one alone spans it.
  engine::Widget* coin = listBtnBehavior[static_cast<size_t>(TypeButtonBehavior::UNLOCK_BY_COIN)];
  engine::Widget* video = listBtnBehavior[static_cast<size_t>(TypeButtonBehavior::UNLOCK_BY_VIDEO)];
  bool both = coin->activeSelf() && video->activeSelf();
  for (auto* b : {coin, video}) {
    // Side by side the buttons stand 144 apart and are 136 wide, which leaves a gap of 8. The
    // sizes are set both ways because Init may run again with other data.
    b->rect.sizeDelta.x = both ? 136 : 260;
    b->rect.anchoredPosition.x = !both ? 0 : b == coin ? -72 : 72;
  }
}

void ItemSkinShop::OnClickBtnBehaviour(int idBehaviour) {
  // Keeps the cast below within the enum's five values.
  if (idBehaviour < 0 || idBehaviour > 4) return;
  switch (static_cast<TypeButtonBehavior>(idBehaviour)) {
    case TypeButtonBehavior::SPIN:
      if (shopCharacter) {
        shopCharacter->OnBackPressed();
        shopCharacter->OpenLuckyWheel();
      }
      break;
    case TypeButtonBehavior::UNLOCK_BY_COIN: {
      // Reached only through a shown button, but a repeated or stray call must never charge
      // for an item already owned or one the catalogue does not sell for coins.
      if (PlayerDataManager::GetUnlockSkin(Type(), dataShop.idSkin) || !(dataShop.typeUnlock & TypeUnlockSkin::COIN)) {
        // Redraws the item, since its buttons may no longer match what is stored.
        Init(dataShop);
        return;
      }
      // A balance equal to the price is enough; with too little, nothing is stored or charged.
      if (Gold() < dataShop.numberCoinUnlock) {
        if (shopCharacter) shopCharacter->ActiveNotiNotEnoughtGold(root);
        return;
      }
      PlayerDataManager::SetUnlockSkin(Type(), dataShop.idSkin);
      AddGold(-dataShop.numberCoinUnlock, CoinReason());
      Init(dataShop);
      break;
    }
    case TypeButtonBehavior::UNLOCK_BY_VIDEO:
      // A tap during a running routine is ignored, so the timers are not restarted.
      if (routineRunning_) return;
      if (WaitingCanvas::Instance) WaitingCanvas::Instance->Show("", nullptr, 15);
      StartVideoRoutine();
      break;
    case TypeButtonBehavior::REMOVE:
      Remove();
      Init(dataShop);
      break;
    case TypeButtonBehavior::USE: Use(); break;
  }
}

void ItemSkinShop::StartVideoRoutine() {
  routineRunning_ = true;
  // Begins as no video, the status Update's give-up check looks for.
  status_ = RewardAdStatus::NoVideoNoInterstitialReward;
  elapsed_ = 0;
  sinceTry_ = 1;  // the first try comes at once
}

void ItemSkinShop::EndVideoRoutine() {
  routineRunning_ = false;
  if (WaitingCanvas::Instance) WaitingCanvas::Instance->Hide();
}

void ItemSkinShop::Update(float dt) {
  if (!routineRunning_) return;
  // Tested before dt is added, so the routine gives up on the frame after the limit is reached.
  if (elapsed_ >= VIDEO_GIVE_UP_SECONDS && status_ == RewardAdStatus::NoVideoNoInterstitialReward) {
    EndVideoRoutine();
    Message("No Video!");
    Analytics::LogEventByName("Monetize_no_reward");
    Analytics::LogEventByName("Monetize_no_reward_no_interstitial");
    return;
  }
  elapsed_ += dt;
  sinceTry_ += dt;
  if (sinceTry_ <= VIDEO_RETRY_SECONDS) return;
  sinceTry_ = 0;
  // The answer may come after this call has returned, so the callback tests this weak copy before
  // it touches the item.
  std::weak_ptr<int> alive = alive_;
  status_ = AdManager::ShowAdsRewardOrStandIn(
      [this, alive](int amount) {
        if (!alive.expired()) OnRewardedVideo(amount);
      },
      Placement(), false);
  // No ad yet: the routine stays on and tries again after the retry gap.
  if (status_ == RewardAdStatus::NoVideoNoInterstitialReward) return;
  // Any other status ends the waiting, and the waiting screen is hidden before a message appears.
  EndVideoRoutine();
  if (status_ == RewardAdStatus::NoInternet) {
    Message("No Internet!");
    Analytics::LogEventByName("Monetize_reward_no_internet");
    Analytics::LogEventByName("Monetize_interstitial_no_internet");
  }
}

void ItemSkinShop::OnRewardedVideo(int) {
  // With three videos needed and two stored, this one makes three and unlocks the item. Init comes
  // last, so the item shows the new count or its Use button.
  int count = PlayerDataManager::GetNumberWatchVideoSkin(Type(), dataShop.idSkin) + 1;
  if (count >= dataShop.numberVideoUnlock) PlayerDataManager::SetUnlockSkin(Type(), dataShop.idSkin);
  PlayerDataManager::SetNumberWatchVideoSkin(Type(), dataShop.idSkin, count);
  Init(dataShop);
}

}  // namespace game
