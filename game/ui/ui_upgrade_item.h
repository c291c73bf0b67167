#pragma once
// One stat in the lobby's upgrade panel: its level, and a coin price that grows by a fixed
// step per level, or a video when the coins do not reach it.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "game/game/stats.h"

namespace game {

class UIUpgrade;

class UIUpgradeItem {
 public:
  /// Finds NAME_btnAction, NAME_btnWatchVideo, NAME_txtPrice and NAME_txtLevel, takes the
  /// prices from the game manager's settings and fills itself.
  void Bind(engine::Canvas& canvas, const std::string& name, Stats::Type type, UIUpgrade* panel);
  void Init();
  bool CanBuy() const;
  /// Whether the stat has reached the highest level a save may hold (no further upgrade).
  bool AtMaxLevel() const;
  void UpgradeByGold();
  void WatchVideo();
  void Upgrade();
  /// Eases the upgrade's punch back (the item swells when it levels up).
  void Update(float dt);
  /// The stat's name as placements and reasons spell it ("Speed", "AtkSpeed").
  std::string StatName() const;

  Stats::Type statsType = Stats::Type::Speed;
  engine::Widget* btnWatchVideo = nullptr;
  engine::Widget* btnAction = nullptr;
  engine::Widget* txtPrice = nullptr;
  engine::Widget* txtLevel = nullptr;
  engine::Widget* root = nullptr;  ///< the item's panel, punched on an upgrade
  float punch = 0;                 ///< 1 right after an upgrade, easing to 0
  int coinInitial = 50;
  int coinIncrease = 50;
  int currentPrice = 0;
  bool isInit = false;
  UIUpgrade* uiUpgrade = nullptr;

 private:
  std::vector<engine::Subscription> subs_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  ///< a late video answer finds it expired
};

}  // namespace game
