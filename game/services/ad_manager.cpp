#include "game/services/ad_manager.h"

#include <memory>
#include <stdexcept>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/diag/event_log.h"
#include "game/services/ad_analytics.h"
#include "game/services/ad_overlay.h"
#include "game/services/ad_placements.h"
#include "game/services/app_open_ad_manager.h"
#include "game/services/max_mediation_controller.h"
#include "game/services/sdk_manager.h"

namespace game {
namespace {
AdManager* g_instance = nullptr;

void EmitAd(const char* format, const std::string& placement, const char* status) {
  engine::EventLog::Emit("ad", {{"format", format}, {"placement", placement}, {"status", status}});
}

bool Reachable() { return engine::Settings::GetBool("internetReachable", true); }
}  // namespace

AdManager* AdManager::Instance() { return g_instance; }

void AdManager::Awake() {
  if (g_instance && g_instance != this) {
    // The first manager stays for the run; a later scene's copy goes.
    duplicate_ = true;
    engine::Object::Destroy(gameObject());
    return;
  }
  g_instance = this;
  SdkManager::Instance().RegisterService(ServiceType::ADVERTISEMENT, this);
  if (gameObject()) {
    engine::SceneManager::DontDestroyOnLoad(gameObject());
    MaxMediation = GetComponent<MaxMediationController>();
    if (!MaxMediation) MaxMediation = gameObject()->AddComponent<MaxMediationController>();
  }
  if (MaxMediation) MaxMediation->adsManager = this;
  AdOverlay::Instance().Tick(engine::Time::unscaledTime());
  engine::LocalAdNetwork::Get().SetPresenter(
      [](const engine::AdInfo& info, AdOverlay::Closed closed) { AdOverlay::Instance().Present(info, std::move(closed)); });
}

void AdManager::Update() {
  AdOverlay& overlay = AdOverlay::Instance();
  overlay.Tick(engine::Time::unscaledTime());
  bool banner = MaxMediation && MaxMediation->IsBannerOnScreen();
  // Every frame: the strip's room follows the window's size.
  if (banner || overlay.IsBannerShown()) overlay.SetBannerShown(banner);
}

void AdManager::OnDestroy() {
  if (duplicate_ || g_instance != this) return;
  SdkManager::Instance().UnregisterService(ServiceType::ADVERTISEMENT, this);
  g_instance = nullptr;
  onGetReward = nullptr;
  AdOverlay::Instance().SetBannerShown(false);
}

void AdManager::Init() {
  if (initialised) return;
  initialised = true;
  if (MaxMediation) MaxMediation->Init();
}

RewardAdStatus AdManager::ShowAdsRewardOrStandIn(RewardCallback onRewarded, const std::string& placement,
                                                 bool isAutoLog) {
  AdManager* m = Instance();
  if (!m) return RewardAdStatus::NoVideoNoInterstitialReward;
  return m->ShowAdsReward(std::move(onRewarded), placement, isAutoLog);
}

RewardAdStatus AdManager::ShowAdsReward(RewardCallback OnRewarded, const std::string& placement, bool isAutoLog) {
  AdPlacements::CheckKnown(placement);
  // Offline: say so before any ad call, whatever happens to be loaded.
  if (!Reachable()) {
    if (isAutoLog) {
      AdAnalytics::LogEventByName("Monetize_reward_no_internet");
      AdAnalytics::LogEventByName("Monetize_interstitial_no_internet");
    }
    EmitAd("rewarded", placement, "no_internet");
    return RewardAdStatus::NoInternet;
  }
  if (IsReady()) {
    // One request pays at most once, however often its listener is reached afterwards.
    auto paid = std::make_shared<bool>(false);
    RewardCallback reward = [OnRewarded, placement, paid](int x) {
      if (!OnRewarded || *paid) return;
      *paid = true;
      AdAnalytics::LogEventWatchVideo(placement);
      OnRewarded(x);
    };
    ShowInterstitial(placement, ADS_REWARDED_VIDEO, nullptr, nullptr, nullptr, std::move(reward));
    return RewardAdStatus::ShowVideoReward;
  }
  EmitAd("rewarded", placement, "not_ready");
  if (isAutoLog) AdAnalytics::LogEventByName("Monetize_no_reward");
  int32_t use = MaxMediation ? MaxMediation->TypeAdsUse : 0;
  // The fallback shows an ad but pays nothing: only a rewarded video's reward event pays, and
  // callers tell this answer from a reward by its status.
  RewardCallback noReward = [OnRewarded](int x) {
    if (OnRewarded) OnRewarded(x);
  };
  if (use & Inter_Reward) {
    if (MaxMediation && MaxMediation->IsRewardedInterstitialAdReady()) {
      RegisterInterstitialListener(nullptr, nullptr, nullptr, std::move(noReward));
      ShowInterstitial(placement, ADS_REWARDED_INTERSTITIAL);
      return RewardAdStatus::ShowInterstitialReward;
    }
  } else if (MaxMediation && MaxMediation->IsLoadInterstitial() && !AdOverlay::Instance().IsShowing()) {
    RegisterInterstitialListener(nullptr, nullptr, nullptr, std::move(noReward));
    ShowInterstitial(placement, ADS_INTERSTITIAL);
    return RewardAdStatus::ShowInterstitialReward;
  }
  if (isAutoLog) {
    AdAnalytics::LogEventByName("Monetize_no_interstitial");
    AdAnalytics::LogEventByName("Monetize_no_reward_no_interstitial");
  }
  return RewardAdStatus::NoVideoNoInterstitialReward;
}

bool AdManager::ShowInterstitial(const std::string& placement, int id) {
  if (id == ADS_INTERSTITIAL || id == ADS_REWARDED_VIDEO) AdPlacements::CheckKnown(placement);
  if (!IsInterstitialLoaded(id)) {
    if (id == ADS_INTERSTITIAL) EmitAd("interstitial", placement, "not_ready");
    return false;
  }
  switch (id) {
    case ADS_REWARDED_VIDEO: MaxMediation->ShowRewardedAd(placement); return true;
    case ADS_INTERSTITIAL: MaxMediation->ShowInterstitial(placement); return true;
    case ADS_NONE: return true;
    default: return false;
  }
}

bool AdManager::ShowInterstitial(const std::string& placement, int id, Callback onOpened_, Callback onClosed_,
                                 Callback onLeavingApplication_, RewardCallback onGetReward_) {
  IAdsManager* ads = SdkManager::Instance().AdsManager;
  if (!ads) ads = this;
  ads->RegisterInterstitialListener(std::move(onOpened_), std::move(onClosed_), std::move(onLeavingApplication_),
                                    std::move(onGetReward_));
  return ShowInterstitial(placement, id);
}

bool AdManager::IsInterstitialLoaded(int id) {
  // One full-screen ad at a time: another would be paid for and never seen.
  if ((id == ADS_REWARDED_VIDEO || id == ADS_INTERSTITIAL) && AdOverlay::Instance().IsShowing()) return false;
  switch (id) {
    case ADS_REWARDED_VIDEO:
      if (MaxMediation && MaxMediation->IsLoadRewardedAd()) return true;
      if (MaxMediation) MaxMediation->LoadRewardedAd();
      return false;
    case ADS_INTERSTITIAL:
      if (MaxMediation && MaxMediation->IsLoadInterstitial()) return true;
      if (MaxMediation) MaxMediation->LoadInterstitial();
      return false;
    case ADS_NONE:
      if (onClosed) onClosed();
      return true;
    default: return false;
  }
}

bool AdManager::IsReady() {
  if (AdOverlay::Instance().IsShowing()) return false;
  if (MaxMediation && MaxMediation->IsLoadRewardedAd()) return true;
  if (!MaxMediation) return false;
  if (MaxMediation->TypeAdsUse & Inter_Reward) MaxMediation->LoadRewardedInterstitialAd();
  else MaxMediation->LoadInterstitial();
  return false;
}

void AdManager::RegisterInterstitialListener(Callback onOpened_, Callback onClosed_, Callback onLeavingApplication_,
                                             RewardCallback onGetReward_) {
  onOpening = std::move(onOpened_);
  onClosed = std::move(onClosed_);
  onLeavingApplication = std::move(onLeavingApplication_);
  onGetReward = std::move(onGetReward_);
}

bool AdManager::ShowBanner(int) {
  try {
    if (!MaxMediation) throw std::runtime_error("no mediation controller");
    return MaxMediation->ShowBanner();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("ads: the banner cannot be shown: ") + e.what());
    return false;
  }
}

bool AdManager::HideBanner(int) {
  if (MaxMediation) MaxMediation->HideBanner();
  return true;
}

float AdManager::GetBannerWidth() { throw std::logic_error("AdManager::GetBannerWidth is not implemented"); }
float AdManager::GetBannerHeight() { throw std::logic_error("AdManager::GetBannerHeight is not implemented"); }
void AdManager::LoadInterstitial(int, bool) { throw std::logic_error("AdManager::LoadInterstitial is not implemented"); }
void AdManager::OnBack() { throw std::logic_error("AdManager::OnBack is not implemented"); }

}  // namespace game
