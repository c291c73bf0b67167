#pragma once
// Watches the network every `interval` seconds of real time: offline, the notice shows and the
// game freezes; back online, the notice goes and the game runs again. A pause someone else
// made (the settings panel) is theirs to end: the watcher lifts only the freeze it made.
#include "game/ui/ui_canvas.h"

namespace game {

class PopupNoInternet : public UICanvas {
 public:
  void OnCreate() override;
  /// Real time, whatever the time scale.
  void OnUpdate(float unscaledDt) override;
  /// One check now: reachability from the "internetReachable" setting.
  void Check();

  float interval = 10;      ///< seconds of real time between checks [Limit: > 0]
  bool watching = true;     ///< false for the rest of the run once the remote switch is off
  bool frozeGame = false;   ///< the time scale is 0 because this watcher set it
  float scaleBefore = 1;    ///< what the watcher found when it froze the game

 private:
  float untilCheck_ = 0;
};

}  // namespace game
