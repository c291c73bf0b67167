/*
 * Runs the loading screen as a chain of timed phases while the main scene loads. Start builds the
 * canvas and begins the load; Update advances the phase and computes fill and alpha, which Apply
 * copies to the widgets. The phases run the same way without a canvas. After Done, Update still
 * ticks the app-open ads and the ad overlay.
 */
#include "game/services/loading_start_manager.h"

#include <algorithm>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/tween/ease.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "game/services/ad_overlay.h"
#include "game/services/app_open_ad_manager.h"

namespace game {

void LoadingStartManager::Start() {
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // Written as a negation so that NaN is caught along with zero and negatives; Update divides by
  // this value.
  if (!(timeLoading > 0)) {
    engine::Log::Warning("LoadingStartManager: timeLoading must be > 0; using 5");
    timeLoading = 5;
  }
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (engine::ContentDatabase* db = engine::ContentDatabase::Current(); ui && db) {
    std::string error;
    auto c = engine::LoadCanvasFile(db->Root() + "/ui/LoadingStart.json", error);
    if (c) {
      c->ignoresBottomInset = true;
      // The canvas is handed over here, so c must not be used afterwards.
      group = ui->Add(std::move(c));
      imgLoading = group->Find("imgLoading");
      ui->Show(*group, true);
    } else {
      engine::Log::Warning("LoadingStartManager: " + error + "; loading without a bar");
    }
  }
  phaseStart_ = engine::Time::unscaledTime();
  loadSceneAsync = engine::SceneManager::LoadSceneAsync(1, engine::LoadSceneMode::Single);
  // The local analytics is ready as soon as the game runs, so its "done" is now.
  LoadAppOpen();
  Apply();
}

void LoadingStartManager::LoadAppOpen() {
  if (appOpenStarted_) return;
  appOpenStarted_ = true;
  AppOpenAdManager::Instance().Initialize([] { AppOpenAdManager::Instance().LoadAd(); });
}

void LoadingStartManager::Apply() {
  if (imgLoading) imgLoading->fillAmount = fill;
  if (!group) return;
  group->root().alpha = alpha;
  // Once the start scene is there the bar only finishes and fades: the lobby under it takes presses.
  group->root().blocksRaycasts = phase == Phase::Loading || phase == Phase::WaitingForScene;
}

void LoadingStartManager::Update() {
  double now = engine::Time::unscaledTime();
  AppOpenAdManager::Instance().Tick(now);
  AdOverlay::Instance().Tick(now);
  float t = static_cast<float>(now - phaseStart_);
  // Resets t as well, because the tests below are separate ifs: one frame can pass from Loading
  // through WaitingForScene into Filling, which must start from zero.
  auto next = [&](Phase p) {
    phase = p;
    phaseStart_ = now;
    t = 0;
  };
  if (phase == Phase::Loading) {
    // With 5 s and t = 1, OutQuint gives 1 - 0.8^5 = 0.672, so the bar already stands at about
    // 0.605.
    fill = FILL_TO * engine::Evaluate(engine::Ease::OutQuint, std::min(1.0f, t / timeLoading));
    if (t + 1e-6f >= timeLoading) next(Phase::WaitingForScene);
  }
  // A missing operation counts as finished, so the screen cannot wait on it forever.
  if (phase == Phase::WaitingForScene && (!loadSceneAsync || loadSceneAsync->isDone)) next(Phase::Filling);
  if (phase == Phase::Filling) {
    // Covers the last tenth: halfway, at 0.05 s, the fill is 0.95.
    fill = FILL_TO + (1 - FILL_TO) * std::min(1.0f, t / FINAL_FILL_SECONDS);
    if (t + 1e-6f >= FINAL_FILL_SECONDS) next(Phase::Fading);
  }
  if (phase == Phase::Fading) {
    alpha = 1 - std::min(1.0f, t / FADE_SECONDS);
    if (t + 1e-6f >= FADE_SECONDS) {
      phase = Phase::Done;
      // The tolerance above can end the fade slightly early, so alpha is set to exactly 0.
      alpha = 0;
      if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && group) ui->Show(*group, false);
    }
  }
  Apply();
}

void LoadingStartManager::OnApplicationPause(bool paused) {
  if (!paused) AppOpenAdManager::Instance().OnReturnFromBackground();
}

void LoadingStartManager::OnApplicationFocus(bool focused) {
  // A desktop window is never paused by the system: a focus lost for long enough counts as
  // having been in the background.
  double now = engine::Time::unscaledTime();
  if (!focused) {
    unfocusedAt_ = now;
    return;
  }
  // With 3 s set, focus lost at 10 and regained at 12 does nothing; regained at 13 it counts. The
  // -1 marks no pending loss, so a focus event without one is ignored.
  if (unfocusedAt_ >= 0 && now - unfocusedAt_ >= minAwaySeconds) AppOpenAdManager::Instance().OnReturnFromBackground();
  unfocusedAt_ = -1;
}

}  // namespace game
