/*
 * Runs one full-screen ad at a time as a countdown on the clock passed to Tick, and switches the
 * banner strip separately. Present fixes the end time and keeps the caller's callback; Tick and
 * CloseByPlayer both end the ad through Finish, which hides the card and reports the result. The
 * canvases are optional: without them the countdown and the callback still work.
 */
#include "game/services/ad_overlay.h"

#include <cmath>
#include <memory>

#include "engine/content/content.h"
#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/ui/ui_layout.h"

namespace game {
namespace {
std::unique_ptr<AdOverlay>& Current() {
  static std::unique_ptr<AdOverlay> o;
  return o;
}
}  // namespace

AdOverlay& AdOverlay::Instance() {
  auto& o = Current();
  if (!o) o = std::make_unique<AdOverlay>();
  return *o;
}

void AdOverlay::Reset() { Current().reset(); }

double AdOverlay::LengthOf(engine::AdUnitFormat f) {
  const char* key = f == engine::AdUnitFormat::Rewarded || f == engine::AdUnitFormat::RewardedInterstitial
                        ? "adNetwork.rewardedSeconds"
                    : f == engine::AdUnitFormat::AppOpen ? "adNetwork.appOpenSeconds"
                                                         : "adNetwork.interstitialSeconds";
  double fallback = f == engine::AdUnitFormat::Rewarded ? 5 : 3;
  double v = engine::Settings::GetNumber(key, fallback);
  // NaN would pass both range comparisons and give an end time that no clock value reaches, so
  // finiteness is tested first.
  if (!std::isfinite(v) || v < 0 || v > 120) {
    engine::Log::Warning(std::string("settings: ") + key + " must be 0..120; using " + std::to_string(fallback));
    return fallback;
  }
  return v;
}

// Returns the screen's canvas, loading and adding it on first need. Null means there is nothing to
// draw on, and callers must go on without it.
engine::Canvas* AdOverlay::Canvas(const char* screen) {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  engine::ContentDatabase* db = engine::ContentDatabase::Current();
  if (!ui) return nullptr;
  if (engine::Canvas* c = ui->FindCanvas(screen)) return c;
  if (!db) return nullptr;
  std::string error;
  auto c = engine::LoadCanvasFile(db->Root() + "/ui/" + screen + ".json", error);
  if (!c) {
    // Ads still run without their looks; the game must not stop over them.
    engine::Log::Warning("ads: " + error + "; ads run without being drawn");
    return nullptr;
  }
  c->ignoresBottomInset = true;
  return ui->Add(std::move(c));
}

void AdOverlay::Bind() {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  // Buttons are subscribed once per UiSystem. When the system changes, the old subscriptions are
  // dropped and the new canvas's buttons are bound.
  if (ui == boundTo_) return;
  boundTo_ = ui;
  subs_.clear();
  engine::Canvas* c = Canvas("AdOverlay");
  if (!c) return;
  if (engine::Widget* b = c->Find("btnClose")) subs_.push_back(b->onClick.Subscribe([this] { CloseByPlayer(); }));
  if (engine::Widget* b = c->Find("btnInstall")) subs_.push_back(b->onClick.Subscribe([this] { ClickCard(); }));
}

void AdOverlay::Present(const engine::AdInfo& info, Closed closed) {
  if (showing_) {
    if (closed) closed(false, false);
    return;
  }
  Bind();
  showing_ = true;
  clicked_ = false;
  rewarded_ = info.format == engine::AdUnitFormat::Rewarded || info.format == engine::AdUnitFormat::RewardedInterstitial;
  length_ = LengthOf(info.format);
  // Counted from the last Tick: if that was at 10.0 and the length is 5, the ad ends at 15.0.
  endsAt_ = now_ + length_;
  closed_ = std::move(closed);
  if (engine::Canvas* c = Canvas("AdOverlay")) {
    if (engine::Widget* w = c->Find("txtNetwork")) w->text = info.networkName;
    if (engine::Widget* w = c->Find("txtReward")) w->SetActive(rewarded_);
    // The screens have no way back from a video left early (their buttons would wait for a
    // reward that never comes), so a rewarded ad offers no close: it ends by itself.
    if (engine::Widget* w = c->Find("btnClose")) w->SetActive(!rewarded_);
    engine::UiSystem::Instance()->Show(*c, true);
  }
  // Fills in the countdown at once. With a length of 0 this already finishes the ad, so the
  // callback runs before Present returns.
  Tick(now_);
}

double AdOverlay::SecondsLeft() const { return showing_ ? std::max(0.0, endsAt_ - now_) : 0; }

void AdOverlay::Tick(double now) {
  now_ = now;
  if (!showing_) return;
  if (engine::Canvas* c = Canvas("AdOverlay")) {
    if (engine::Widget* w = c->Find("txtCountdown")) {
      // Rounded up, so 4.2 seconds left reads 5 and 0 appears only at the end. The small
      // subtraction keeps rounding noise such as 3.0000000001 from reading 4.
      int left = static_cast<int>(std::ceil(SecondsLeft() - 1e-9));
      w->text = rewarded_ ? "Reward in " + std::to_string(left) + " s" : "Closes in " + std::to_string(left) + " s";
    }
  }
  if (now_ + 1e-9 >= endsAt_) Finish(true);
}

void AdOverlay::CloseByPlayer() {
  // Watched means the time had run out, with the same tolerance as in Tick; any earlier close
  // reports false.
  if (showing_) Finish(now_ + 1e-9 >= endsAt_);
}

void AdOverlay::ClickCard() {
  if (showing_) clicked_ = true;
}

void AdOverlay::Finish(bool watched) {
  // The state is cleared and the callback moved out before it is called, so the callback may
  // itself call Present: the new ad is not refused, and its own callback is not wiped afterwards.
  showing_ = false;
  if (engine::Canvas* c = Canvas("AdOverlay")) engine::UiSystem::Instance()->Show(*c, false);
  auto closed = std::move(closed_);
  closed_ = nullptr;
  if (closed) closed(watched, clicked_);
}

void AdOverlay::SetBannerShown(bool shown) {
  bannerShown_ = shown;
  engine::UiSystem* ui = engine::UiSystem::Instance();
  engine::Canvas* c = Canvas("AdBanner");
  if (!ui) return;
  if (c) ui->Show(*c, shown);
  // The strip's height is in canvas units, so it is scaled for the inset: at a factor of 1.5, 60
  // units reserve 90. Hidden, or without a canvas, it reserves nothing.
  ui->SetBottomInset(shown && c ? BANNER_HEIGHT * c->ScaleFactor(ui->screenWidth(), ui->screenHeight()) : 0);
}

}  // namespace game
