#include "game/ui/popup_no_internet.h"

#include "engine/content/settings.h"
#include "engine/core/runtime.h"
#include "game/game/game_manager.h"

namespace game {
namespace {
// Made at start-up: the check comes back all through play, and these keys are too long for a
// string to hold without an allocation.
const std::string CHECK_KEY = "config_check_internet";
const std::string REACHABLE_KEY = "internetReachable";
}  // namespace

void PopupNoInternet::OnCreate() {
  Text("txtNoInternet");
  // The first check comes one interval in, once the game is under way.
  untilCheck_ = interval;
}

void PopupNoInternet::OnUpdate(float unscaledDt) {
  if (!watching) return;
  untilCheck_ -= unscaledDt;
  if (untilCheck_ > 0) return;
  untilCheck_ = interval;
  Check();
}

void PopupNoInternet::Check() {
  // The remote switch, read through the run's settings until the remote configuration answers.
  if (!engine::Settings::GetBool(CHECK_KEY, true)) {
    watching = false;
    return;
  }
  GameManager* gm = GameManager::Instance;
  if (engine::Settings::GetBool(REACHABLE_KEY, true)) {
    if (frozeGame) {
      frozeGame = false;
      // Someone may have frozen it too in the meantime (the settings panel opened over the
      // notice); then it stays as they left it.
      if (engine::Time::timeScale() == 0) {
        if (gm && scaleBefore == 1)
          gm->Resume();
        else
          engine::Time::set_timeScale(scaleBefore);
      }
    }
    Show(false, true);
    return;
  }
  Show(true, true);
  if (!frozeGame && engine::Time::timeScale() != 0) {
    frozeGame = true;
    scaleBefore = engine::Time::timeScale();
    if (gm)
      gm->Pause();
    else
      engine::Time::set_timeScale(0);
  }
}

}  // namespace game
