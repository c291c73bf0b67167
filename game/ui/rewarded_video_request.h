#pragma once
// The wait for a rewarded video behind a screen's video button: the wait overlay, a try on the
// first frame and every 0.5 s after for up to 2 s, then "No Video!" (or at once "No Internet!")
// with their analytics events. The reward comes later through the ad's own callback, which is
// dropped once the owner is gone.
#include <functional>
#include <memory>
#include <string>

namespace game {

class RewardedVideoRequest {
 public:
  static constexpr float RETRY_EVERY = 0.5f;
  static constexpr float GIVE_UP_AFTER = 2.0f;

  /// Starts asking; `onRewarded` gets the ad's amount, `onFailed` runs when no video came.
  void Start(std::string placement, std::function<void(int)> onRewarded, std::function<void()> onFailed);
  /// Real (unscaled) seconds since the last call.
  void Step(float dt);
  /// Still waiting for an answer (the video's reward may come after this is false).
  bool Active() const { return active_; }

 private:
  void Ask();
  void End();
  std::string placement_;
  std::function<void(int)> onRewarded_;
  std::function<void()> onFailed_;
  bool active_ = false;
  float elapsed_ = 0, nextAsk_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
