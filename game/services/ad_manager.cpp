/*
 * Answers the game's requests for ads from settings and a timer: a rewarded video is either
 * accepted and paid after a delay or reported as unavailable, an interstitial is refused, and a
 * banner is just logged. Awake publishes the instance and reads the settings. ShowAdsReward queues
 * the reward callback with its due time, and a later Update pays it.
 */
#include "game/services/ad_manager.h"

#include <nlohmann/json.hpp>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"

namespace game {
namespace {
AdManager* g_instance = nullptr;
}

AdManager* AdManager::Instance() { return g_instance; }
void AdManager::Awake() {
  g_instance = this;
  LoadSettings();
}

void AdManager::LoadSettings() {
  const nlohmann::json* r = engine::Settings::Member("rewardedVideo");
  if (!r) return;
  if (!r->is_object()) {
    engine::Log::Error("settings: 'rewardedVideo' is not an object; rewarded videos keep their defaults");
    return;
  }
  rewardedAvailable = engine::Settings::GetBool("rewardedVideo.available", rewardedAvailable);
  float d = static_cast<float>(engine::Settings::GetNumber("rewardedVideo.delaySeconds", rewardedDelaySeconds));
  // NaN fails both comparisons, so it is refused like an out-of-range number. A delay of 0 is
  // allowed and pays at the next Update.
  if (d >= 0 && d <= 60) rewardedDelaySeconds = d;
  else engine::Log::Warning("settings: rewardedVideo.delaySeconds must be 0..60; kept " + std::to_string(rewardedDelaySeconds));
}

RewardAdStatus AdManager::ShowAdsReward(std::function<void(int)> onRewarded, const std::string& placement, bool) {
  RewardAdStatus s = rewardedAvailable ? RewardAdStatus::ShowVideoReward : RewardAdStatus::NoVideoNoInterstitialReward;
  engine::EventLog::Emit("ad", {{"format", "rewarded"}, {"placement", placement},
                                {"status", rewardedAvailable ? "shown" : "not_ready"}});
  // Without a callback the video still counts as shown in the log and the status; there is just
  // nothing to queue.
  if (rewardedAvailable && onRewarded)
    pending_.push_back({engine::Time::unscaledTime() + rewardedDelaySeconds, std::move(onRewarded)});
  return s;
}

RewardAdStatus AdManager::ShowAdsRewardOrStandIn(std::function<void(int)> onRewarded, const std::string& placement,
                                                 bool isShowWaiting) {
  AdManager* m = Instance();
  if (!m) return RewardAdStatus::NoVideoNoInterstitialReward;
  return m->ShowAdsReward(std::move(onRewarded), placement, isShowWaiting);
}

void AdManager::Update() {
  float now = engine::Time::unscaledTime();
  for (size_t i = 0; i < pending_.size();) {
    if (pending_[i].dueAt > now) {
      ++i;
      continue;
    }
    // The entry leaves the list before its callback runs, because the callback may ask for another
    // video and grow pending_. The index stays put, since erasing moves the next entry into this
    // slot.
    auto pay = std::move(pending_[i].pay);
    pending_.erase(pending_.begin() + static_cast<long>(i));
    pay(1);
  }
}
void AdManager::OnDestroy() {
  pending_.clear();  // nobody is left to pay
  // If a newer instance has awoken meanwhile, it stays registered.
  if (g_instance == this) g_instance = nullptr;
}
void AdManager::Init() { initialised = true; }

void AdManager::ShowBanner(int) {
  if (!bannerShown) engine::EventLog::Emit("ad", {{"format", "banner"}, {"placement", "banner"}, {"status", "shown"}});
  bannerShown = true;
}

bool AdManager::ShowInterstitial(const std::string& placement, int) {
  engine::EventLog::Emit("ad", {{"format", "interstitial"}, {"placement", placement}, {"status", "not_ready"}});
  return false;
}

}  // namespace game
