#pragma once
// The local stand-in for the ad mediation SDK: ad units that load after a latency, fill only
// part of the time, sometimes fail to display, and pay a revenue per impression. Everything it
// draws comes from its own stream derived from the run's seed, so a headless run replays
// byte for byte. It never phones out; reachability is the `internetReachable` setting.
//
// Settings (member "adNetwork"): fillRate, loadLatencySeconds, failureRate (a loaded ad that
// fails to display), revenueInterstitial, revenueRewarded, revenueBanner, revenueAppOpen (US
// dollars per impression), bannerRefreshSeconds, countryCode, networkName.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class AdUnitFormat { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec, AppOpen };
const char* AdUnitFormatName(AdUnitFormat f);

/// What the network tells about one ad: the callbacks' ad info record.
struct AdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  std::string placement;
  double revenue = 0;  ///< US dollars, for this impression
  AdUnitFormat format = AdUnitFormat::Interstitial;
};

/// Callbacks of one ad unit; any may be empty.
struct AdUnitCallbacks {
  std::function<void(const AdInfo&)> onLoaded;
  std::function<void(const std::string& error)> onLoadFailed;
  std::function<void(const AdInfo&)> onDisplayed;
  std::function<void(const std::string& error)> onDisplayFailed;
  std::function<void(const AdInfo&)> onHidden;
  std::function<void(const AdInfo&)> onClicked;
  std::function<void(const AdInfo&)> onRevenuePaid;
  std::function<void(const AdInfo&)> onRewardReceived;
};

struct AdNetworkConfig {
  double fillRate = 1;            ///< chance that a load fills [Limit: 0..1]
  /// Per-format fill rates (fillRateInterstitial, fillRateRewarded, fillRateBanner,
  /// fillRateAppOpen); a negative one means fillRate.
  double fillRateInterstitial = -1, fillRateRewarded = -1, fillRateBanner = -1, fillRateAppOpen = -1;
  double FillRateOf(AdUnitFormat f) const;
  double loadLatencySeconds = 1;  ///< real seconds a load takes [Limit: 0..120]
  double failureRate = 0;         ///< chance that a ready ad fails to display [Limit: 0..1]
  double revenueInterstitial = 0.01, revenueRewarded = 0.02, revenueBanner = 0.001, revenueAppOpen = 0.008;
  double bannerRefreshSeconds = 30;  ///< a shown banner counts an impression this often [Limit: >= 5]
  std::string countryCode = "US";
  std::string networkName = "LocalAdNetwork";
  /// Reads the "adNetwork" setting; out-of-range members are warned about and keep defaults.
  static AdNetworkConfig FromSettings();
};

class LocalAdNetwork {
 public:
  /// How a full-screen ad is put before the player. `closed(watchedToEnd, clicked)` is called
  /// once when it goes. Without a presenter an ad is watched to its end at once.
  using Presenter = std::function<void(const AdInfo&, std::function<void(bool watchedToEnd, bool clicked)> closed)>;

  /// The run's network, made on first use with the settings then in force.
  static LocalAdNetwork& Get();
  /// Forgets the run's network (tests; the next Get reads the settings again).
  static void Reset();

  explicit LocalAdNetwork(AdNetworkConfig config, uint64_t seed);
  ~LocalAdNetwork();
  LocalAdNetwork(const LocalAdNetwork&) = delete;
  LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

  /// Starts the SDK; `done` runs from Update once the latency has passed (reachable or not:
  /// the SDK comes up offline too, only its loads fail).
  void Initialize(const std::string& sdkKey, const std::string& userId, std::function<void()> done);
  bool IsInitialized() const { return initialized_; }
  /// Drops a pending initialisation's callback (its owner is going).
  void ForgetInitCallback() { initDone_ = nullptr; }

  void SetCallbacks(const std::string& unitId, AdUnitCallbacks cb);
  /// Requests an ad; the answer arrives through onLoaded/onLoadFailed from Update. A unit
  /// already loading or loaded keeps its state.
  void Load(const std::string& unitId, AdUnitFormat format);
  bool IsReady(const std::string& unitId) const;
  /// Shows a ready full-screen unit: displayed and revenue paid at once (or display failed),
  /// hidden (and the reward, when watched to the end) when the presenter closes it.
  /// Answers whether the unit was ready.
  bool Show(const std::string& unitId, const std::string& placement);
  bool IsShowing(const std::string& unitId) const;

  /// Banners and medium rectangles: a shown, loaded one counts an impression on showing and
  /// then every bannerRefreshSeconds.
  void ShowBanner(const std::string& unitId, bool shown);
  bool IsBannerShown(const std::string& unitId) const;

  void SetPresenter(Presenter p) { presenter_ = std::move(p); }
  /// Delivers what has fallen due by real time `now`.
  void Update(double now);
  double Now() const { return now_; }

  const std::string& CountryCode() const { return config_.countryCode; }
  const AdNetworkConfig& config() const { return config_; }
  void SetConfig(const AdNetworkConfig& c) { config_ = c; }

  /// What it was asked, for tests: "load", "show", "banner" per unit id.
  struct Request {
    std::string what, unitId, placement;
    double at = 0;
  };
  const std::vector<Request>& requests() const { return requests_; }
  /// Impressions paid so far and their revenue (the sum the revenue events must add up to).
  int impressions() const { return impressions_; }
  double revenueTotal() const { return revenueTotal_; }

  /// Ad unit ids this network serves: 16 hexadecimal digits (mediation units), or the
  /// app-open form "ca-app-pub-" 16 digits "/" 10 digits. Anything else never fills.
  static bool IsValidUnitId(const std::string& unitId);

 private:
  enum class State { Idle, Loading, Ready, Showing };
  struct Unit {
    AdUnitFormat format = AdUnitFormat::Interstitial;
    State state = State::Idle;
    double dueAt = 0;
    bool willFill = false;
    std::string error;
    AdUnitCallbacks cb;
    bool bannerShown = false;
    double nextImpressionAt = 0;
  };
  double Draw();
  double RevenueOf(AdUnitFormat f) const;
  AdInfo Info(const std::string& unitId, const Unit& u, const std::string& placement) const;
  void PayImpression(const AdInfo& info, const Unit& u);
  void Close(const std::string& unitId, const AdInfo& info, bool watched, bool clicked);

  AdNetworkConfig config_;
  uint64_t rng_;
  double now_ = 0;
  bool initialized_ = false;
  bool initializing_ = false;
  double initAt_ = 0;
  std::function<void()> initDone_;
  std::map<std::string, Unit> units_;
  Presenter presenter_;
  std::vector<Request> requests_;
  int impressions_ = 0;
  double revenueTotal_ = 0;
  /// Cleared when the network goes, so an ad still on screen then closes into nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The attribution SDK's stand-in: records the events it is sent.
class LocalAttribution {
 public:
  struct Sent {
    std::string name;
    std::map<std::string, std::string> values;
  };
  static void SendEvent(const std::string& name, std::map<std::string, std::string> values);
  /// A device id of this install, stable for the run.
  static std::string DeviceId();
  static const std::vector<Sent>& SentEvents();
  static void Reset();
};

}  // namespace engine
