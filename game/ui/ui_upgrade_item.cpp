/*
 * Runs one stat's row: its level, its price and which of its two buttons is offered. Bind must
 * come first, since it finds the widgets that Init writes to; Init then recomputes the row from
 * GameManager::stats and the coin balance. Both ways to pay, coins and video, end in Upgrade,
 * which raises the stat and refreshes the whole panel through UIUpgrade, because coins spent here
 * can put the other item out of reach.
 */
#include "game/ui/ui_upgrade_item.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/game/game_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/services/ad_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_upgrade.h"

namespace game {

namespace {
// Prefers the profile's balance and falls back to PlayerDataManager when there is no game manager
// or profile. UpgradeByGold picks its store by the same test, so the balance checked is the one
// charged.
int Gold() {
  GameManager* gm = GameManager::Instance;
  return gm && gm->GetProfile() ? gm->GetProfile()->GetGold() : PlayerDataManager::GetGold();
}
}  // namespace

void UIUpgradeItem::Bind(engine::Canvas& canvas, const std::string& name, Stats::Type type, UIUpgrade* panel) {
  statsType = type;
  uiUpgrade = panel;
  btnAction = &canvas.Require(name + "_btnAction", engine::WidgetKind::Button);
  btnWatchVideo = &canvas.Require(name + "_btnWatchVideo", engine::WidgetKind::Button);
  txtPrice = &canvas.Require(name + "_txtPrice", engine::WidgetKind::Text);
  txtLevel = &canvas.Require(name + "_txtLevel", engine::WidgetKind::Text);
  root = &canvas.Require(name, engine::WidgetKind::Image);
  if (GameManager* gm = GameManager::Instance) {
    coinInitial = gm->CoinInitial();
    coinIncrease = gm->CoinIncrease();
  }
  auto click = [](auto fn) {
    return [fn] {
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
      fn();
    };
  };
  subs_.push_back(btnAction->onClick.Subscribe(click([this] { UpgradeByGold(); })));
  subs_.push_back(btnWatchVideo->onClick.Subscribe(click([this] { WatchVideo(); })));
  isInit = true;
  Init();
}

std::string UIUpgradeItem::StatName() const { return statsType == Stats::Type::Speed ? "Speed" : statsType == Stats::Type::AtkSpeed ? "AtkSpeed" : "Size"; }

bool UIUpgradeItem::AtMaxLevel() const { return GameManager::stats.GetStat(statsType) >= Stats::MAX_LEVEL; }

void UIUpgradeItem::Init() {
  int level = GameManager::stats.GetStat(statsType);
  txtLevel->text = "等级" + std::to_string(level + 1);
  // Levels count from 0 here, while the label shows level + 1. With the default 50 and 50, level 0
  // costs 50 and level 3 costs 50 + 3 * 50 = 200.
  currentPrice = coinInitial + level * coinIncrease;
  txtPrice->text = std::to_string(currentPrice);
  // A save holds levels up to Stats::MAX_LEVEL; one more would make it unreadable, so the
  // last level sells nothing.
  bool open = !AtMaxLevel();
  bool buy = open && CanBuy();
  btnAction->SetActive(buy);
  txtPrice->SetActive(buy);
  btnWatchVideo->SetActive(open && !buy);
}

bool UIUpgradeItem::CanBuy() const { return Gold() >= currentPrice; }

void UIUpgradeItem::UpgradeByGold() {
  if (AtMaxLevel() || !CanBuy()) return;
  GameManager* gm = GameManager::Instance;
  std::string reason = "video_reward_upgrade_" + StatName();
  if (gm && gm->GetProfile()) gm->GetProfile()->AddGold(-currentPrice, reason);
  else PlayerDataManager::SetGold(PlayerDataManager::GetGold() - currentPrice);
  Upgrade();
}

void UIUpgradeItem::WatchVideo() {
  if (AtMaxLevel()) return;
  // The answer may come after this item is gone, so the callback tests this weak pointer before it
  // reads any member.
  std::weak_ptr<int> alive = alive_;
  RewardAdStatus status = AdManager::ShowAdsRewardOrStandIn(
      [this, alive](int amount) {
        if (!alive.expired() && amount > 0 && uiUpgrade && uiUpgrade->IsShow()) Upgrade();
      },
      "video_reward_upgrade_" + StatName(), true);
  PopupDialogCanvas* popup = PopupDialogCanvas::Instance;
  if (status == RewardAdStatus::NoInternet && popup) popup->Show("No Internet!");
  else if (status == RewardAdStatus::NoVideoNoInterstitialReward && popup) popup->Show("No Video!");
}

void UIUpgradeItem::Upgrade() {
  if (AtMaxLevel()) return;
  GameManager::stats.Upgrade(statsType);
  punch = 1;
  if (uiUpgrade) uiUpgrade->InitAll();
  else Init();
}

void UIUpgradeItem::Update(float dt) {
  if (punch <= 0 || !root) return;
  punch = std::max(0.0f, punch - dt * 4);
  // Half a sine wave over punch: the scale is 1 at punch 1, 1.18 at 0.5 and 1 again at 0. Falling
  // by 4 a second, the swell lasts a quarter of a second.
  float s = 1 + 0.18f * std::sin(punch * 3.14159265f);
  root->rect.scale = {s, s};
}

}  // namespace game
