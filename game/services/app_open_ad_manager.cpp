/*
 * Runs the app-open ad through a network object of its own, separate from the mediation. LoadAd
 * requests one unit and, on failure, moves on to the next; a loaded unit's id is kept in `ad`
 * until the ad closes or fails to display, and then loading starts over from the first unit. The
 * first ad to load tries to show itself, while later ones wait for a return from the background.
 * Tick passes the clock on to the network.
 */
#include "game/services/app_open_ad_manager.h"

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "game/services/ad_overlay.h"

namespace game {
namespace {
std::unique_ptr<AppOpenAdManager>& Current() {
  static std::unique_ptr<AppOpenAdManager> m;
  return m;
}
}  // namespace

bool AppOpenAdManager::configShowAdsInter = true;

AppOpenAdManager& AppOpenAdManager::Instance() {
  auto& m = Current();
  if (!m) m.reset(new AppOpenAdManager());
  return *m;
}

// References obtained from Instance before this call dangle afterwards; the next Instance call
// builds a new manager.
void AppOpenAdManager::Reset() { Current().reset(); }

AppOpenAdManager::AppOpenAdManager()
    // A separate SDK, so its draws are a stream of their own too.
    : sdk_(std::make_unique<engine::LocalAdNetwork>(engine::AdNetworkConfig::FromSettings(), engine::Random::Seed() + 1)) {
  AD_UNIT_ID_1 = engine::Settings::GetString("ads.appOpenAdUnitId1", "");
  AD_UNIT_ID_2 = engine::Settings::GetString("ads.appOpenAdUnitId2", "");
  AD_UNIT_ID_3 = engine::Settings::GetString("ads.appOpenAdUnitId3", "");
  sdk_->SetPresenter([](const engine::AdInfo& info, AdOverlay::Closed closed) {
    AdOverlay::Instance().Present(info, std::move(closed));
  });
}

void AppOpenAdManager::Initialize(std::function<void()> done) {
  // A network made just now has not seen the clock yet.
  if (sdk_->Now() == 0) sdk_->Update(engine::Time::unscaledTime());
  sdk_->Initialize("app-open", "", std::move(done));
}

void AppOpenAdManager::Forget() {
  ad.clear();
  numberRequest = 0;
}

void AppOpenAdManager::LoadAd() {
  // One request at a time: the callbacks clear this flag before anything calls LoadAd again.
  if (loading_) return;
  const std::string* unit = numberRequest == 0   ? &AD_UNIT_ID_1
                            : numberRequest == 1 ? &AD_UNIT_ID_2
                            : numberRequest == 2 ? &AD_UNIT_ID_3
                                                 : nullptr;
  // After three failures numberRequest is 3, no unit is left, and loading stops until Forget sets
  // it back to 0.
  if (!unit) return;
  std::string id = *unit;
  engine::AdUnitCallbacks cb;
  cb.onLoaded = [this, id](const engine::AdInfo&) {
    loading_ = false;
    ad = id;
    // Until a first ad has been shown, each load tries to show at once.
    if (!isFirtShow) ShowAdIfAvailable();
  };
  cb.onLoadFailed = [this](const std::string& why) {
    loading_ = false;
    engine::Log::Info("Failed to load the ad. (reason: " + why + ")");
    ++numberRequest;
    LoadAd();
  };
  cb.onDisplayed = [this](const engine::AdInfo&) { isShowingAd = true; };
  cb.onDisplayFailed = [this](const std::string& why) {
    engine::Log::Info("Failed to present the ad (reason: " + why + ")");
    Forget();
    LoadAd();
  };
  cb.onHidden = [this](const engine::AdInfo&) {
    isShowingAd = false;
    Forget();
    LoadAd();
  };
  cb.onRevenuePaid = [](const engine::AdInfo& i) {
    engine::Log::Info("Recorded ad impression");
    engine::Log::Info("Received paid event. (currency: USD, value: " + std::to_string(i.revenue) + ")");
  };
  sdk_->SetCallbacks(id, std::move(cb));
  // Set before Load, so a callback that ran inside the call would still leave the flag cleared.
  loading_ = true;
  sdk_->Load(id, engine::AdUnitFormat::AppOpen);
}

void AppOpenAdManager::ShowAdIfAvailable() {
  // The remote switch blocks showing only; ads are still loaded while it is off.
  if (!IsAdAvailable() || isShowingAd || !configShowAdsInter || AdOverlay::Instance().IsShowing()) return;
  isFirtShow = true;
  engine::EventLog::Emit("ad", {{"format", "app_open"}, {"placement", "app_open"}, {"status", "shown"}});
  // A copy, because Forget clears `ad` from the display callbacks and the id must outlive that.
  std::string unit = ad;
  sdk_->Show(unit, "app_open");
}

void AppOpenAdManager::OnReturnFromBackground() {
  // A false IsShowAds skips exactly one return, since the flag is set again right after.
  if (IsShowAds) ShowAdIfAvailable();
  IsShowAds = true;
}

void AppOpenAdManager::Tick(double now) { sdk_->Update(now); }

}  // namespace game
