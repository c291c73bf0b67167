#pragma once
// How ads appear: a full-screen card with a countdown and a close button for interstitials,
// rewarded videos and app-open ads, and a strip at the bottom for the banner, which the other
// screens leave free. The countdown runs on real time, windowed or headless alike; an ad ends
// by itself when it has run its length, and a rewarded one pays only if it got there.
//
// Lengths are settings: adNetwork.interstitialSeconds, adNetwork.rewardedSeconds,
// adNetwork.appOpenSeconds.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/sdk/local_ad_network.h"
#include "engine/ui/canvas.h"

namespace game {

class AdOverlay {
 public:
  using Closed = std::function<void(bool watchedToEnd, bool clicked)>;
  /// The run's overlay (made on first use).
  static AdOverlay& Instance();
  static void Reset();

  /// Presents `info` as the ad on screen; a second ad while one shows is refused (closed at once,
  /// not watched).
  void Present(const engine::AdInfo& info, Closed closed);
  /// Advances the countdown to real time `now`.
  void Tick(double now);
  /// The player's close: early, a rewarded ad pays nothing.
  void CloseByPlayer();
  /// The player's tap on the card: counted as a click; the ad stays.
  void ClickCard();
  bool IsShowing() const { return showing_; }
  double SecondsLeft() const;
  /// Makes the banner strip visible or not, and keeps its room free on every other screen.
  void SetBannerShown(bool shown);
  bool IsBannerShown() const { return bannerShown_; }

  static double LengthOf(engine::AdUnitFormat f);
  static constexpr float BANNER_HEIGHT = 60;  ///< canvas units of the strip

 private:
  engine::Canvas* Canvas(const char* screen);
  void Bind();
  void Finish(bool watched);

  bool showing_ = false;
  bool clicked_ = false;
  bool rewarded_ = false;
  double now_ = 0, endsAt_ = 0;
  bool started_ = false;  ///< the end time is set from the first tick after presenting
  double length_ = 0;
  Closed closed_;
  bool bannerShown_ = false;
  engine::UiSystem* boundTo_ = nullptr;
  std::vector<engine::Subscription> subs_;
};

}  // namespace game
