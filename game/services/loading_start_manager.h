#pragma once
// The first scene's object: shows the loading bar while the main game scene loads behind it,
// fades the bar away once both the bar's run and the load are done, starts the app-open ads,
// and stays for the whole run to show one when the window comes back from the background.
#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine {
class Canvas;
class Widget;
}  // namespace engine

namespace game {

class LoadingStartManager : public engine::Behaviour {
 public:
  enum class Phase { Loading, WaitingForScene, Filling, Fading, Done };
  static constexpr float FILL_TO = 0.9f;          ///< where the timed run of the bar ends
  static constexpr float FINAL_FILL_SECONDS = 0.1f;
  static constexpr float FADE_SECONDS = 0.2f;

  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

  /// Brings the app-open SDK up; its first ad is shown as soon as it loads.
  void LoadAppOpen();

  float timeLoading = 5.0f;  ///< seconds the bar takes to reach 90 % [Limit: > 0]
  /// Seconds unfocused after which coming back counts as a return from the background.
  float minAwaySeconds = 3.0f;  ///< [Limit: >= 0]
  engine::AsyncOperationPtr loadSceneAsync;
  engine::Canvas* group = nullptr;     ///< the loading screen (null without screens)
  engine::Widget* imgLoading = nullptr;  ///< the filled bar
  float fill = 0;                      ///< the bar's fill, kept without screens too
  float alpha = 1;
  Phase phase = Phase::Loading;

  template <class V>
  void Fields(V& v) {
    v("timeLoading", timeLoading);
    v("minAwaySeconds", minAwaySeconds);
  }

 private:
  void Apply();
  double phaseStart_ = 0;
  double unfocusedAt_ = -1;
  bool appOpenStarted_ = false;
};

}  // namespace game
