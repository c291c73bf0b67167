#pragma once
// The lucky wheel: one free spin that starts a 7-hour wait, a daily allowance of spins paid by
// a rewarded video, and a bar of free rewards reached by counting spins. The wheel turns six
// full turns and a part in 3 s and stops with the drawn slot under the pointer. Its clocks run
// in real time (the controller passes unscaled frame times), so a paused game still counts.
#include <cstdint>
#include <string>
#include <vector>

#include "game/player_data/reward_end_game.h"
#include "game/ui/reward_lucky_wheel.h"
#include "game/ui/rewarded_video_request.h"
#include "game/ui/ui_canvas.h"

namespace game {

class DataLuckyWheel;
class DataTexture;

class LuckyWheel : public UICanvas {
 public:
  static constexpr int NUMBER_PIECE_OF_WHEEL = 8;
  static constexpr int FULL_TURNS = 6;
  static constexpr float TIME_ROTATE = 3.0f;
  static constexpr int FREE_SPIN_WAIT = 25200;  ///< seconds (7 hours)
  static constexpr int SPINS_FOR_FULL_BAR = 20;
  static constexpr const char* PLACEMENT = "video_reward_lucky_wheel";

  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  void Init();
  void OnClickFreeSpin();
  void OnClickVideoSpin();
  void StartRotateWheel(bool isFree);
  void OnCompleteRotate();

  /// Where a spin from `from` degrees ends for `slot`: six full turns clockwise, and then on to
  /// the slot's angle (45 degrees a slot), so every spin turns at least 2160 degrees.
  static float SpinTarget(float from, int slot);
  /// The free spin's wait text, e.g. "06H 59M".
  static std::string ClockText(float secondsLeft);
  bool IsSpinning() const { return spinning_; }
  /// Seconds before the free spin returns, from the stored time of the last one (0: ready).
  static int FreeSpinWaitLeft();

  // Content (the start scene's tables unless a test sets its own).
  const DataLuckyWheel* dataLuckyWheel = nullptr;
  const DataTexture* dataTexture = nullptr;

  engine::Widget* wheel = nullptr;
  engine::Widget* btnFreeSpin = nullptr;
  engine::Widget* btnVideoSpin = nullptr;
  engine::Widget* btnClose = nullptr;
  RewardLuckyWheel listItemRewards[NUMBER_PIECE_OF_WHEEL];
  std::vector<engine::Widget*> listItemFreeSpin;
  engine::Widget* txtNumberDaily = nullptr;
  engine::Widget* rectPointNumberWatchVideoSpin = nullptr;
  engine::Widget* txtNumberWatchVideo = nullptr;
  engine::Widget* imgBarProcessWatchVideo = nullptr;
  engine::Widget* txtFreeSpin = nullptr;
  engine::Widget* objClockFreeSpin = nullptr;
  engine::Widget* txtClockFreeSpin = nullptr;

  int slotWheel = -1;        ///< the slot drawn for the current spin
  float angleTarget = 0;     ///< degrees, counter-clockwise
  float wheelAngle = 0;      ///< the wheel's rotation now, degrees
  float WidthBar = 767;      ///< the free-reward bar's width, canvas units
  float totalTimeReset = 0;  ///< seconds before the free spin returns
  bool isCoutdown = false;
  float time = 0;            ///< real seconds towards the next one-second tick

 private:
  const DataLuckyWheel* Data() const;
  const DataTexture* Icons() const;
  int Slots() const;
  void SetupFreeSpinWait();
  void SetupFreeRewards();
  void LayoutWheel();
  void OnVideoReward(int amount);
  static void OpenReward(const RewardEndGame& reward);

  std::vector<engine::Widget*> spokes_;
  bool spinning_ = false;
  float spinFrom_ = 0, spinElapsed_ = 0;
  int queuedVideoSpins_ = 0;  ///< videos that paid while a spin was still turning
  RewardedVideoRequest video_;
};

}  // namespace game
