#pragma once
// The more-games panel: the maker's other apps, on cards drawn at random from the promotion
// server's list. The list is fetched once a run from "promo_url" (scheme, host and port; the
// request's path and query are fixed), checked before it is kept ("ZarvoPromoJsonCache" in the
// save) and read from there offline. Installed apps are left out; while the panel shows, the
// cards are drawn anew every `timeToLoadPromo` seconds. It shows with the end-of-level screens.
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/services/app_info_item.h"
#include "game/services/promotion_data.h"
#include "game/ui/ui_canvas.h"

namespace game {

class MoreGamePanel : public UICanvas {
 public:
  static constexpr const char* CACHE_KEY = "ZarvoPromoJsonCache";

  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;

  /// Panel start: the list parsed this run, else the server's answer online, else the saved one.
  void Begin();
  void OnLoadAdData(const std::string& jsonData);
  void HandleData();

  /// "scheme://host:port/api/cross_promotion?PackageName=…&Platform=0", or empty when
  /// promo_url is unset or not http(s).
  static std::string RequestUrl();
  /// The package identifier the game presents itself with (setting "package_name").
  static std::string PackageName();
  /// True when the app is installed here: named in the "installedApps" setting.
  static bool CheckInstalled(const std::string& package);

  /// Shared by every panel for the rest of the run.
  static std::optional<AppPromotion> data;
  static std::string PromoteDefault;
  TypeMoreGamePanel type = TypeMoreGamePanel::EndGame_SceneLevel;
  float timeToLoadPromo = 10;  ///< real seconds between draws [Limit: > 0]
  std::vector<std::unique_ptr<AppInfoItem>> listGames;
  engine::Widget* title = nullptr;  ///< may be absent; shown only over a card that shows

 private:
  bool EndGameShown() const;
  /// Reads the saved list (or PromoteDefault) into `data`.
  void UseSaved();
  bool started_ = false;
  bool requesting_ = false;
  float sinceDraw_ = 0;
  std::minstd_rand random_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~MoreGamePanel() override { *alive_ = false; }
};

}  // namespace game
