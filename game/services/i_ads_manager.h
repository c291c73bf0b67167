/*
 * Declares the kinds of service and the abstract interfaces behind them, with no state of its own.
 * Services share an empty base, and advertising reports what happens to an ad through callbacks,
 * with rewards carrying an int.
 */
#pragma once
// The service kinds the registry knows, and the advertising service's interface.
#include <functional>
#include <string>

#include "game/game/game_types.h"

namespace game {

// The values are written out, so a kind inserted in the middle cannot silently renumber those
// after it.
enum class ServiceType {
  SDK_MANAGER = 0,
  ADVERTISEMENT = 1,
  BUBBLE_ADVERTISEMENT = 2,
  MORE_GAME = 3,
  AUTHENTICATION = 4,
  LEADERBOARD = 5,
  PAYMENT = 6,
  REMOTE_DATA = 7,
  PLAYER_DATA = 8,
  TRACKING = 9,
  LOCATION = 10,
};

/// Marker of every registered service.
class IVxService {
 public:
  // Virtual, so a service can be deleted through this base.
  virtual ~IVxService() = default;
};

class IAdsManager : public IVxService {
 public:
  using Callback = std::function<void()>;
  using RewardCallback = std::function<void(int)>;
  // The first three callbacks have the same type: swapping them compiles without complaint.
  virtual void RegisterInterstitialListener(Callback onOpened, Callback onClosed, Callback onLeavingApplication,
                                            RewardCallback onGetReward) = 0;
  virtual void LoadInterstitial(int adsId, bool isRefresh) = 0;
  virtual bool ShowInterstitial(const std::string& placement, int id) = 0;
  // A class that overrides just one of these two overloads hides the other from callers using that
  // class directly.
  virtual bool ShowInterstitial(const std::string& placement, int id, Callback onOpened, Callback onClosed,
                                Callback onLeavingApplication, RewardCallback onGetReward) = 0;
  virtual bool HideInterstitial(int id) = 0;
  virtual bool IsInterstitialLoaded(int id) = 0;
  virtual void OnBack() = 0;
  virtual RewardAdStatus ShowAdsReward(RewardCallback onRewarded, const std::string& placement, bool isAutoLog) = 0;
  virtual void RegisterBannerListener(Callback onOpened, Callback onClosed, Callback onLeavingApplication) = 0;
  virtual bool ShowBanner(int bannerId) = 0;
  virtual bool HideBanner(int bannerId) = 0;
  virtual float GetBannerWidth() = 0;
  virtual float GetBannerHeight() = 0;
};

/// Declared for the registry; nothing in the game implements them.
class IMoreGamesManager : public IVxService {};
class IBubbleAdManager : public IVxService {};

}  // namespace game
