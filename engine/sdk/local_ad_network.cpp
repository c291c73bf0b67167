/*
 * Simulates an ad mediation SDK inside the process, with a small event recorder for attribution at
 * the end. Requests change a unit's state and are logged, while Update advances the clock,
 * finishes initialisation, answers loads that are due and refreshes banners. A full-screen unit
 * goes from Idle through Loading, Ready and Showing back to Idle; a loaded banner stays Ready
 * while it is shown. Fill and display failures draw from one seeded stream, so the order of Load
 * and Show calls affects the results. Callbacks may call back into the network, so state is
 * generally updated before they run.
 */
#include "engine/sdk/local_ad_network.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace engine {
namespace {

// Returning the pointer by reference lets Get fill it and Reset empty it.
std::unique_ptr<LocalAdNetwork>& Current() {
  static std::unique_ptr<LocalAdNetwork> n;
  return n;
}

// x is the generator's whole state: it advances by a fixed step, and the result is a scrambled
// copy of it.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// out comes in holding the default and is replaced only by a finite value from lo to hi, both ends
// included. Otherwise the old value stays and the warning quotes it.
void ReadRanged(const char* name, double lo, double hi, double& out) {
  std::string path = std::string("adNetwork.") + name;
  double v = Settings::GetNumber(path, out);
  if (std::isfinite(v) && v >= lo && v <= hi) {
    out = v;
    return;
  }
  Log::Warning("settings: " + path + " must be " + std::to_string(lo) + ".." + std::to_string(hi) + "; kept " +
               std::to_string(out));
}

// The length test comes first so the loop cannot run past the string. The cast to unsigned char is
// needed because the cctype functions are undefined for negative char values.
bool AllOf(const std::string& s, size_t from, size_t n, int (*pred)(int)) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (!pred(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

}  // namespace

const char* AdUnitFormatName(AdUnitFormat f) {
  switch (f) {
    case AdUnitFormat::Interstitial: return "interstitial";
    case AdUnitFormat::Rewarded: return "rewarded";
    case AdUnitFormat::RewardedInterstitial: return "rewarded_interstitial";
    case AdUnitFormat::Banner: return "banner";
    case AdUnitFormat::MRec: return "mrec";
    case AdUnitFormat::AppOpen: return "app_open";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "?";
}

namespace {
// A missing member yields the defaults silently, while one of the wrong type yields them with a
// warning.
AdNetworkConfig ReadNetworkMember() {
  AdNetworkConfig c;
  const nlohmann::json* m = Settings::Member("adNetwork");
  if (!m) return c;
  if (!m->is_object()) {
    Log::Warning("settings: 'adNetwork' is not an object; the ad network keeps its defaults");
    return c;
  }
  ReadRanged("fillRate", 0, 1, c.fillRate);
  // The lower bound of -1 lets settings state the marker that FillRateOf replaces with the general
  // rate.
  ReadRanged("fillRateInterstitial", -1, 1, c.fillRateInterstitial);
  ReadRanged("fillRateRewarded", -1, 1, c.fillRateRewarded);
  ReadRanged("fillRateBanner", -1, 1, c.fillRateBanner);
  ReadRanged("fillRateAppOpen", -1, 1, c.fillRateAppOpen);
  ReadRanged("loadLatencySeconds", 0, 120, c.loadLatencySeconds);
  ReadRanged("failureRate", 0, 1, c.failureRate);
  ReadRanged("revenueInterstitial", 0, 100, c.revenueInterstitial);
  ReadRanged("revenueRewarded", 0, 100, c.revenueRewarded);
  ReadRanged("revenueBanner", 0, 100, c.revenueBanner);
  ReadRanged("revenueAppOpen", 0, 100, c.revenueAppOpen);
  ReadRanged("bannerRefreshSeconds", 5, 3600, c.bannerRefreshSeconds);
  c.countryCode = Settings::GetString("adNetwork.countryCode", c.countryCode);
  c.networkName = Settings::GetString("adNetwork.networkName", c.networkName);
  return c;
}
}  // namespace

// The older switch is applied last, so it overrides any configured rewarded rate. It sets 0 and
// not a negative number, which would fall back to fillRate. Rewarded interstitials stop filling
// too, since they share that rate.
AdNetworkConfig AdNetworkConfig::FromSettings() {
  AdNetworkConfig c = ReadNetworkMember();
  // The switch of the earlier video stand-in, still honoured: no rewarded video fills.
  if (!Settings::GetBool("rewardedVideo.available", true)) c.fillRateRewarded = 0;
  return c;
}

double AdNetworkConfig::FillRateOf(AdUnitFormat f) const {
  double r = -1;
  switch (f) {
    case AdUnitFormat::Interstitial: r = fillRateInterstitial; break;
    case AdUnitFormat::Rewarded:
    case AdUnitFormat::RewardedInterstitial: r = fillRateRewarded; break;
    case AdUnitFormat::Banner:
    case AdUnitFormat::MRec: r = fillRateBanner; break;
    case AdUnitFormat::AppOpen: r = fillRateAppOpen; break;
  }
  // Zero is a real rate meaning no fills; with fillRate 0.8, a rate of -1 gives 0.8 but 0 stays 0.
  return r < 0 ? fillRate : r;
}

LocalAdNetwork& LocalAdNetwork::Get() {
  auto& n = Current();
  // Configuration and seed are read at creation, so later changes to the "adNetwork" settings do
  // not reach an existing network. A reference obtained here dangles after Reset.
  if (!n) n = std::make_unique<LocalAdNetwork>(AdNetworkConfig::FromSettings(), Random::Seed());
  return *n;
}

void LocalAdNetwork::Reset() { Current().reset(); }

LocalAdNetwork::LocalAdNetwork(AdNetworkConfig config, uint64_t seed) : config_(std::move(config)) {
  // A stream of its own: ad draws must not shift the game's.
  uint64_t x = seed ^ 0xA5D0000000000ADull;
  rng_ = SplitMix(x);
}

// Expires the weak pointers held by closing callbacks before the other members are destroyed, so a
// late close does not touch them.
LocalAdNetwork::~LocalAdNetwork() { alive_.reset(); }

// Keeps the top 53 bits and divides by 2^53, giving a value in [0, 1). As 1 cannot come out, a
// fill rate of 1 always passes the draw in Load, and a failure rate of 0 never fails a Show.
double LocalAdNetwork::Draw() {
  uint64_t r = SplitMix(rng_);
  return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

// The exact length is checked before indexing: the prefix has 11 characters, and 16 digits, a
// slash and 10 digits make up the other 27.
bool LocalAdNetwork::IsValidUnitId(const std::string& id) {
  if (id.size() == 16 && AllOf(id, 0, 16, [](int c) { return std::isxdigit(c); })) return true;
  const std::string prefix = "ca-app-pub-";
  return id.size() == prefix.size() + 27 && id.compare(0, prefix.size(), prefix) == 0 &&
         AllOf(id, prefix.size(), 16, [](int c) { return std::isdigit(c); }) && id[prefix.size() + 16] == '/' &&
         AllOf(id, prefix.size() + 17, 10, [](int c) { return std::isdigit(c); });
}

void LocalAdNetwork::Initialize(const std::string& sdkKey, const std::string& userId, std::function<void()> done) {
  (void)userId;
  requests_.push_back({"init", "", "", now_});
  if (sdkKey.empty()) Log::Warning("ads: the mediation SDK key is not set");
  // Once the SDK is up, done runs inside this call instead of from Update.
  if (initialized_) {
    if (done) done();
    return;
  }
  initializing_ = true;
  initAt_ = now_ + config_.loadLatencySeconds;
  initDone_ = std::move(done);
}

void LocalAdNetwork::SetCallbacks(const std::string& unitId, AdUnitCallbacks cb) { units_[unitId].cb = std::move(cb); }

void LocalAdNetwork::Load(const std::string& unitId, AdUnitFormat format) {
  Unit& u = units_[unitId];
  u.format = format;
  // A unit that is not Idle leaves without a log entry or a draw, so repeated calls do not shift
  // the random stream. Its format has already been updated by then.
  if (u.state != State::Idle) return;
  requests_.push_back({"load", unitId, "", now_});
  u.state = State::Loading;
  u.dueAt = now_ + config_.loadLatencySeconds;
  u.error.clear();
  // The draw is taken at the request, so the answer does not depend on when it is read.
  double d = Draw();
  // The draw is already spent, so a request that fails for another reason still advances the
  // stream. At a fill rate of 0.3 a draw of 0.29 fills and 0.3 does not. The outcome waits in the
  // unit until Update delivers it.
  if (!initialized_) u.error = "the SDK is not initialised";
  else if (!IsValidUnitId(unitId)) u.error = "invalid ad unit";
  else if (d >= config_.FillRateOf(format)) u.error = "no fill";
  u.willFill = u.error.empty();
}

bool LocalAdNetwork::IsReady(const std::string& unitId) const {
  auto it = units_.find(unitId);
  return it != units_.end() && it->second.state == State::Ready;
}

bool LocalAdNetwork::IsShowing(const std::string& unitId) const {
  auto it = units_.find(unitId);
  return it != units_.end() && it->second.state == State::Showing;
}

double LocalAdNetwork::RevenueOf(AdUnitFormat f) const {
  switch (f) {
    case AdUnitFormat::Interstitial: return config_.revenueInterstitial;
    case AdUnitFormat::Rewarded:
    case AdUnitFormat::RewardedInterstitial: return config_.revenueRewarded;
    case AdUnitFormat::Banner:
    case AdUnitFormat::MRec: return config_.revenueBanner;
    case AdUnitFormat::AppOpen: return config_.revenueAppOpen;
  }
  return 0;
}

AdInfo LocalAdNetwork::Info(const std::string& unitId, const Unit& u, const std::string& placement) const {
  return AdInfo{unitId, config_.networkName, placement, RevenueOf(u.format), u.format};
}

// The totals change before the callback, so a listener that reads them sees this impression
// included.
void LocalAdNetwork::PayImpression(const AdInfo& info, const Unit& u) {
  ++impressions_;
  revenueTotal_ += info.revenue;
  if (u.cb.onRevenuePaid) u.cb.onRevenuePaid(info);
}

bool LocalAdNetwork::Show(const std::string& unitId, const std::string& placement) {
  auto it = units_.find(unitId);
  if (it == units_.end() || it->second.state != State::Ready) return false;
  Unit& u = it->second;
  requests_.push_back({"show", unitId, placement, now_});
  // A failed display still returns true, because the unit was ready. It pays nothing, and going
  // Idle first lets the callback request a new ad.
  if (Draw() < config_.failureRate) {
    u.state = State::Idle;
    if (u.cb.onDisplayFailed) u.cb.onDisplayFailed("the ad failed to display");
    return true;
  }
  u.state = State::Showing;
  // Taken once and captured by the closing callback too, so the events of this showing report the
  // same placement and revenue even if the configuration changes meanwhile.
  AdInfo info = Info(unitId, u, placement);
  // Callbacks may show or load again: copy what they need before calling out.
  auto displayed = u.cb.onDisplayed;
  if (displayed) displayed(info);
  PayImpression(info, units_[unitId]);
  // The presenter may hold the closing callback longer than the network lives, so the raw this
  // pointer is used only after the weak pointer has been checked.
  std::weak_ptr<bool> alive = alive_;
  auto closed = [this, alive, unitId, info](bool watched, bool clicked) {
    if (!alive.expired()) Close(unitId, info, watched, clicked);
  };
  if (presenter_) presenter_(info, closed);
  else closed(true, false);
  return true;
}

void LocalAdNetwork::Close(const std::string& unitId, const AdInfo& info, bool watched, bool clicked) {
  auto it = units_.find(unitId);
  // A second close finds the unit no longer Showing and does nothing, so the reward cannot be paid
  // twice for one showing.
  if (it == units_.end() || it->second.state != State::Showing) return;
  // Going Idle before the callbacks lets onHidden load the next ad straight away.
  it->second.state = State::Idle;
  AdUnitCallbacks cb = it->second.cb;
  if (clicked && cb.onClicked) cb.onClicked(info);
  // Uses the format recorded at showing, since a Load call in between can change the unit's own.
  bool rewarding = info.format == AdUnitFormat::Rewarded || info.format == AdUnitFormat::RewardedInterstitial;
  if (watched && rewarding && cb.onRewardReceived) cb.onRewardReceived(info);
  if (cb.onHidden) cb.onHidden(info);
}

void LocalAdNetwork::ShowBanner(const std::string& unitId, bool shown) {
  Unit& u = units_[unitId];
  // Repeating the current setting neither logs a request nor pays an impression.
  if (u.bannerShown == shown) return;
  requests_.push_back({shown ? "banner_show" : "banner_hide", unitId, "", now_});
  u.bannerShown = shown;
  // A banner that is not loaded yet pays nothing here; Update pays once its load succeeds.
  if (shown && u.state == State::Ready) {
    PayImpression(Info(unitId, u, "banner"), u);
    u.nextImpressionAt = now_ + config_.bannerRefreshSeconds;
  }
}

bool LocalAdNetwork::IsBannerShown(const std::string& unitId) const {
  auto it = units_.find(unitId);
  return it != units_.end() && it->second.bannerShown && it->second.state == State::Ready;
}

// Initialisation is finished before loads are collected, so with zero latency a load requested
// from done is answered in the same call.
void LocalAdNetwork::Update(double now) {
  now_ = now;
  // The small tolerance absorbs rounding: 0.1 + 0.2 lands slightly above 0.3, yet counts as due at
  // 0.3.
  if (initializing_ && now_ + 1e-9 >= initAt_) {
    initializing_ = false;
    initialized_ = true;
    // Moved out before the call, so done may start or forget an initialisation without destroying
    // the function that is running.
    auto done = std::move(initDone_);
    if (done) done();
  }
  // Collect first: a callback may load another unit and grow the map.
  std::vector<std::string> due;
  for (auto& [id, u] : units_)
    if (u.state == State::Loading && now_ + 1e-9 >= u.dueAt) due.push_back(id);
  for (const std::string& id : due) {
    Unit& u = units_[id];
    // Reachability is read when the answer is due, not at the request, so losing the connection
    // during the latency turns a fill into a failure.
    bool reachable = Settings::GetBool("internetReachable", true);
    if (!reachable) u.error = "no internet";
    u.state = u.willFill && reachable ? State::Ready : State::Idle;
    AdUnitCallbacks cb = u.cb;
    if (u.state == State::Ready) {
      if (cb.onLoaded) cb.onLoaded(Info(id, u, ""));
      Unit& again = units_[id];
      if (again.bannerShown && again.state == State::Ready) {
        PayImpression(Info(id, again, "banner"), again);
        again.nextImpressionAt = now_ + config_.bannerRefreshSeconds;
      }
    } else {
      // Sets the time of the next try for a shown banner: a failure at 10 with a refresh of 30 is
      // retried from 40.
      u.nextImpressionAt = now_ + config_.bannerRefreshSeconds;
      if (cb.onLoadFailed) cb.onLoadFailed(u.error);
    }
  }
  std::vector<std::string> retry;
  for (auto& [id, u] : units_) {
    bool strip = u.format == AdUnitFormat::Banner || u.format == AdUnitFormat::MRec;
    if (!strip || !u.bannerShown || now_ + 1e-9 < u.nextImpressionAt) continue;
    // Counted from now rather than from the missed time, so a long gap gives one impression and
    // not a burst: due at 40 but updated at 200, the next one comes at 230.
    u.nextImpressionAt = now_ + config_.bannerRefreshSeconds;
    // A shown banner refreshes itself: a new impression, or a new try after a failed load.
    if (u.state == State::Ready) PayImpression(Info(id, u, "banner"), u);
    else if (u.state == State::Idle) retry.push_back(id);
  }
  // These loads are answered by a later Update even at zero latency, because this pass has already
  // collected its due units.
  for (const std::string& id : retry) Load(id, units_[id].format);
}

// ---- attribution ----

namespace {
// Kept apart from the ad network, so resetting that leaves the recorded events in place.
std::vector<LocalAttribution::Sent>& Attributions() {
  static std::vector<LocalAttribution::Sent> s;
  return s;
}
}  // namespace

void LocalAttribution::SendEvent(const std::string& name, std::map<std::string, std::string> values) {
  Attributions().push_back({name, std::move(values)});
}
// Derived from the seed, so runs with equal seeds report the same id.
std::string LocalAttribution::DeviceId() { return "local-device-" + std::to_string(Random::Seed()); }
// This is the live list: a later SendEvent may move its elements, and Reset empties it.
const std::vector<LocalAttribution::Sent>& LocalAttribution::SentEvents() { return Attributions(); }
void LocalAttribution::Reset() { Attributions().clear(); }

}  // namespace engine
