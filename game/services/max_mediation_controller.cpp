/*
 * Loads, shows and retries the game's ads through one shared ad network. Init reads the ids and
 * starts the network, whose answer sets up the formats chosen in TypeAdsUse. From then on
 * callbacks report each unit's fate, and Tick, called from Update, advances the network and fires
 * the retries and the banner bid that have come due. A time of -1 means nothing is pending. The
 * callbacks hold this object's pointer, so OnDestroy has to take them back.
 */
#include "game/services/max_mediation_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/services/analytics_revenue_ads.h"
#include "game/services/app_open_ad_manager.h"

namespace game {
namespace {

engine::LocalAdNetwork& Sdk() { return engine::LocalAdNetwork::Get(); }

// Takes the name without its prefix, so "sdkKey" reads "ads.sdkKey"; a missing id comes back empty
// and not as an error.
std::string IdSetting(const char* name) { return engine::Settings::GetString(std::string("ads.") + name, ""); }

// Tests the shape only: 32 hex digits in either case, grouped 8-4-4-4-12, with dashes at 8, 13, 18
// and 23.
bool IsUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Carries the format but no unit id, since ids must stay out of the logs. Load events have no
// placement yet and pass an empty one.
void EmitAd(const char* format, const std::string& placement, const char* status) {
  engine::EventLog::Emit("ad", {{"format", format}, {"placement", placement}, {"status", status}});
}

}  // namespace

AdIds AdIds::FromSettings() {
  AdIds a;
  a.sdkKey = IdSetting("sdkKey");
  a.headerBiddingAppKey = IdSetting("headerBiddingAppKey");
  a.bannerSlotId = IdSetting("bannerSlotId");
  a.InterstitialAdUnitId = IdSetting("interstitialAdUnitId");
  a.RewardedAdUnitId = IdSetting("rewardedAdUnitId");
  a.BannerAdUnitId = IdSetting("bannerAdUnitId");
  a.RewardedInterstitialAdUnitId = IdSetting("rewardedInterstitialAdUnitId");
  a.MRecAdUnitId = IdSetting("mrecAdUnitId");
  // The settings number these from 1, the array from 0.
  a.appOpenAdUnitIds[0] = IdSetting("appOpenAdUnitId1");
  a.appOpenAdUnitIds[1] = IdSetting("appOpenAdUnitId2");
  a.appOpenAdUnitIds[2] = IdSetting("appOpenAdUnitId3");
  return a;
}

// Two to the power of the failure count, held between 1 and 6: one failure gives 2 s, three give 8
// s, six or more give 64 s. A count of 0 is treated as 1.
double MaxMediationController::RetryDelay(int failuresInARow) {
  return std::pow(2.0, std::min(MAX_BACKOFF_EXPONENT, std::max(1, failuresInARow)));
}

void MaxMediationController::Init() {
  if (initialised_) return;
  // Says that Init has run, not that the network is ready; the load methods therefore ask the
  // network as well.
  initialised_ = true;
  ids = AdIds::FromSettings();
  engine::LocalAdNetwork& sdk = Sdk();
  // Deadlines are counted from the network's Now() and compared with the time given to Tick, so
  // both must run on the same unscaled clock.
  sdk.Update(engine::Time::unscaledTime());
  // The header-bidding SDK comes up first: the banner's bid needs it.
  if (!IsUuid(ids.headerBiddingAppKey)) engine::Log::Warning("ads: the header-bidding app key is not a UUID; banner bids will fail");
  sdk.Initialize(ids.sdkKey, engine::LocalAttribution::DeviceId(), [this] { OnSdkInitialised(); });
}

void MaxMediationController::OnSdkInitialised() {
  engine::Log::Info("ads: the mediation SDK is initialised");
  // The flags are tested one by one: the default, 1 + 2 + 4 = 7, sets up interstitials, rewarded
  // videos and the banner and skips the other two.
  if (TypeAdsUse & Inter) SetupInterstitial();
  if (TypeAdsUse & Reward) SetupRewarded();
  if (TypeAdsUse & Inter_Reward) LoadRewardedInterstitialAd();
  if (TypeAdsUse & Banner) SetupBanner();
  if (TypeAdsUse & MRec) Sdk().Load(ids.MRecAdUnitId, engine::AdUnitFormat::MRec);
}

// Counts the failure before computing the delay, so the first one waits 2 s. A third failure in a
// row at 100 s is retried at 108 s.
void MaxMediationController::ScheduleRetry(int& attempt, double& retryAt) {
  ++attempt;
  retryAt = Sdk().Now() + RetryDelay(attempt);
}

void MaxMediationController::SendRevenue(const engine::AdInfo& info, const char* formatText, int adFormat) {
  ImpressionData d;
  d.CountryCode = Sdk().CountryCode();
  d.NetworkName = info.networkName;
  // A name made from the format, such as "banner_unit", takes the place of the real unit id, which
  // must not be logged.
  d.AdUnitIdentifier = std::string(formatText) + "_unit";
  d.Placement = info.placement;
  d.Revenue = info.revenue;
  d.AdFormat = formatText;
  // The callers' 0, 1 and 2 are cast unchecked, so they must stay in step with the values of
  // AdFormat.
  AnalyticsRevenueAds::SendEvent(d, static_cast<AdFormat>(adFormat));
}

// ---- interstitials ----

void MaxMediationController::SetupInterstitial() {
  engine::AdUnitCallbacks cb;
  cb.onLoaded = [this](const engine::AdInfo&) {
    // A success ends the streak, so the next failure starts again at 2 s.
    interstitialRetryAttempt = 0;
    EmitAd("interstitial", "", "loaded");
  };
  cb.onLoadFailed = [this](const std::string& why) {
    EmitAd("interstitial", "", "load_failed");
    // Must come before the log line, which works out its delay from the raised count.
    ScheduleRetry(interstitialRetryAttempt, interstitialRetryAt_);
    engine::Log::Info("ads: interstitial failed to load (" + why + "); next try in " +
                       std::to_string(static_cast<int>(RetryDelay(interstitialRetryAttempt))) + " s");
  };
  cb.onDisplayFailed = [this](const std::string&) {
    EmitAd("interstitial", "", "display_failed");
    // Reloads at once without a back-off; if that load fails, onLoadFailed takes over the waiting.
    LoadInterstitial();
  };
  cb.onHidden = [this](const engine::AdInfo&) { LoadInterstitial(); };
  cb.onClicked = [this](const engine::AdInfo&) {
    interstitialRetryAttempt = 0;
    engine::LocalAttribution::SendEvent("event_interstitial_ad_clicked", {{"interstitial_ad_clicked", "interstitial_ad_clicked"}});
  };
  cb.onDisplayed = [](const engine::AdInfo&) {
    engine::LocalAttribution::SendEvent("event_interstitial_ad_impression",
                                        {{"event_interstitial_ad_impression", "event_interstitial_ad_impression"}});
  };
  cb.onRevenuePaid = [this](const engine::AdInfo& i) { SendRevenue(i, "interstitial", 0); };
  // Registered before the first load, so its outcome already finds the callbacks in place.
  Sdk().SetCallbacks(ids.InterstitialAdUnitId, std::move(cb));
  LoadInterstitial();
}

void MaxMediationController::LoadInterstitial() {
  // Before the network is ready this does nothing; OnSdkInitialised makes the first load.
  if (!initialised_ || !Sdk().IsInitialized()) return;
  // Without this Tick would load again every frame once the deadline has passed. It comes before
  // Load so that a retry set by a failure during that call is not wiped.
  interstitialRetryAt_ = -1;
  Sdk().Load(ids.InterstitialAdUnitId, engine::AdUnitFormat::Interstitial);
}

bool MaxMediationController::IsLoadInterstitial() const { return Sdk().IsReady(ids.InterstitialAdUnitId); }

void MaxMediationController::ShowInterstitial(const std::string& placement) {
  // A show without a loaded ad is dropped with no event, so callers who need to know must ask
  // IsLoadInterstitial first.
  if (!IsLoadInterstitial()) return;
  AppOpenAdManager::Instance().IsShowAds = false;
  EmitAd("interstitial", placement, "shown");
  Sdk().Show(ids.InterstitialAdUnitId, placement);
}

// ---- rewarded videos ----

void MaxMediationController::SetupRewarded() {
  engine::AdUnitCallbacks cb;
  cb.onLoaded = [this](const engine::AdInfo&) {
    rewardedRetryAttempt = 0;
    EmitAd("rewarded", "", "loaded");
  };
  cb.onLoadFailed = [this](const std::string& why) {
    EmitAd("rewarded", "", "load_failed");
    ScheduleRetry(rewardedRetryAttempt, rewardedRetryAt_);
    engine::Log::Info("ads: rewarded video failed to load (" + why + "); next try in " +
                       std::to_string(static_cast<int>(RetryDelay(rewardedRetryAttempt))) + " s");
  };
  cb.onDisplayFailed = [this](const std::string&) {
    EmitAd("rewarded", "", "display_failed");
    LoadRewardedAd();
  };
  cb.onHidden = [this](const engine::AdInfo&) { LoadRewardedAd(); };
  cb.onClicked = [](const engine::AdInfo&) {
    engine::LocalAttribution::SendEvent("event_video_reward_clicked", {{"clicked_video", "clicked_video"}});
  };
  // The one callback here that pays a reward; onHidden merely loads the next video.
  cb.onRewardReceived = [this](const engine::AdInfo& i) {
    EmitAd("rewarded", i.placement, "rewarded");
    // The listener may replace itself while it runs.
    if (adsManager && adsManager->onGetReward) {
      // The copy keeps the callable and its captures alive until the call returns.
      auto pay = adsManager->onGetReward;
      pay(1);
    }
    // Runs for every reward, with or without a listener.
    PlayerDataManager::SetNumberPlay(-1);
  };
  cb.onRevenuePaid = [this](const engine::AdInfo& i) { SendRevenue(i, "video_reward", 1); };
  Sdk().SetCallbacks(ids.RewardedAdUnitId, std::move(cb));
  LoadRewardedAd();
}

void MaxMediationController::LoadRewardedAd() {
  if (!initialised_ || !Sdk().IsInitialized()) return;
  rewardedRetryAt_ = -1;
  Sdk().Load(ids.RewardedAdUnitId, engine::AdUnitFormat::Rewarded);
}

bool MaxMediationController::IsLoadRewardedAd() const { return Sdk().IsReady(ids.RewardedAdUnitId); }

void MaxMediationController::ShowRewardedAd(const std::string& placeId) {
  if (!IsLoadRewardedAd()) return;
  AppOpenAdManager::Instance().IsShowAds = false;
  EmitAd("rewarded", placeId, "shown");
  Sdk().Show(ids.RewardedAdUnitId, placeId);
}

// ---- rewarded interstitials: the unit is a placeholder, so it never fills ----

void MaxMediationController::LoadRewardedInterstitialAd() {
  if (!initialised_ || !Sdk().IsInitialized()) return;
  // Skipped while an ad is ready, so repeated calls do not ask for another.
  if (!Sdk().IsReady(ids.RewardedInterstitialAdUnitId))
    Sdk().Load(ids.RewardedInterstitialAdUnitId, engine::AdUnitFormat::RewardedInterstitial);
}

bool MaxMediationController::IsRewardedInterstitialAdReady() const {
  return Sdk().IsReady(ids.RewardedInterstitialAdUnitId);
}

void MaxMediationController::ShowRewardedInterstitialAd(const std::string& placeId) {
  if (!IsRewardedInterstitialAdReady()) return;
  AppOpenAdManager::Instance().IsShowAds = false;
  Sdk().Show(ids.RewardedInterstitialAdUnitId, placeId);
}

// ---- banner and medium rectangle ----

void MaxMediationController::SetupBanner() {
  engine::AdUnitCallbacks cb;
  cb.onLoaded = [](const engine::AdInfo&) { engine::Log::Info("ads: banner loaded"); };
  cb.onLoadFailed = [](const std::string& why) { engine::Log::Info("ads: banner failed to load (" + why + ")"); };
  cb.onClicked = [](const engine::AdInfo&) { engine::Log::Info("ads: banner clicked"); };
  cb.onRevenuePaid = [this](const engine::AdInfo& i) { SendRevenue(i, "banner", 2); };
  Sdk().SetCallbacks(ids.BannerAdUnitId, std::move(cb));
  // The banner is not loaded here: the bid goes first, and Tick loads the banner once the bid is
  // answered.
  RequestBannerBid();
}

void MaxMediationController::RequestBannerBid() {
  // A 320 x 50 bid for the slot; its answer, good or bad, goes to the banner before it is made.
  bannerLocalExtraParameter.clear();
  // The bid is just a deadline: asked at 12 s with a latency of 0.5 s, it is answered by the first
  // Tick at or after 12.5 s.
  bidDoneAt_ = Sdk().Now() + Sdk().config().loadLatencySeconds;
}

// Until the banner is created this only records the wish, and it still returns true; Tick calls it
// again right after creation.
bool MaxMediationController::ShowBanner() {
  isBannerShowing = true;
  if (bannerCreated_) {
    // One "shown" event for each stretch on screen: further calls log nothing until HideBanner
    // clears the flag.
    if (!bannerLogged_) EmitAd("banner", "banner", "shown");
    bannerLogged_ = true;
    Sdk().ShowBanner(ids.BannerAdUnitId, true);
  }
  return true;
}

void MaxMediationController::HideBanner() {
  isBannerShowing = false;
  // Logged only after a "shown", so the two events stay paired.
  if (bannerLogged_) EmitAd("banner", "banner", "hidden");
  bannerLogged_ = false;
  if (bannerCreated_) Sdk().ShowBanner(ids.BannerAdUnitId, false);
}

void MaxMediationController::ToggleBannerVisibility() {
  // Goes by what was last asked for, not by whether the banner is really on screen.
  if (isBannerShowing) HideBanner();
  else ShowBanner();
}

void MaxMediationController::ToggleMRecVisibility() {
  isMRecShowing = !isMRecShowing;
  // The rectangle shares the network's banner call and is told apart by its unit id.
  Sdk().ShowBanner(ids.MRecAdUnitId, isMRecShowing);
}

// Being asked for is not enough: the network must also report the banner as shown.
bool MaxMediationController::IsBannerOnScreen() const {
  return bannerCreated_ && isBannerShowing && Sdk().IsBannerShown(ids.BannerAdUnitId);
}

// ---- the clock ----

void MaxMediationController::Tick(double now) {
  engine::LocalAdNetwork& sdk = Sdk();
  // The network goes first, so the checks below see retry times its callbacks have just set or
  // cleared. A retry set now is at least 2 s away and cannot fire in this same Tick.
  sdk.Update(now);
  // The tiny tolerance keeps rounding from delaying a retry that is due exactly now by a frame.
  if (interstitialRetryAt_ >= 0 && now + 1e-9 >= interstitialRetryAt_) LoadInterstitial();
  if (rewardedRetryAt_ >= 0 && now + 1e-9 >= rewardedRetryAt_) LoadRewardedAd();
  if (bidDoneAt_ >= 0 && now + 1e-9 >= bidDoneAt_) {
    // Cleared at once, so a bid is answered a single time.
    bidDoneAt_ = -1;
    // A win takes a reachable network and two well-formed ids. A lost bid changes just the marker;
    // the banner is loaded either way.
    bool won = engine::Settings::GetBool("internetReachable", true) && IsUuid(ids.bannerSlotId) &&
               IsUuid(ids.headerBiddingAppKey);
    bannerLocalExtraParameter = won ? "amazon_ad_response" : "amazon_ad_error";
    // Must be set before ShowBanner, which otherwise would not reach the network.
    bannerCreated_ = true;
    sdk.Load(ids.BannerAdUnitId, engine::AdUnitFormat::Banner);
    ShowBanner();
  }
}

void MaxMediationController::Update() { Tick(engine::Time::unscaledTime()); }

void MaxMediationController::OnDestroy() {
  // The network outlives scenes; nothing of ours may be called back once we are gone.
  if (!initialised_) return;
  // Covers a controller destroyed before the network has answered Init.
  Sdk().ForgetInitCallback();
  // These three are the units this class registers callbacks for; the empty set replaces the
  // lambdas that hold this pointer.
  for (const std::string* id : {&ids.InterstitialAdUnitId, &ids.RewardedAdUnitId, &ids.BannerAdUnitId})
    Sdk().SetCallbacks(*id, {});
}

}  // namespace game
