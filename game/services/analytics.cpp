#include "game/services/analytics.h"

#include <cstdio>

#include "engine/diag/event_log.h"
#include "engine/storage/player_prefs.h"

namespace game {

int Analytics::sentCount = 0;

static void Send(const std::string& name, const engine::EventLog::Fields& params) {
  ++Analytics::sentCount;
  engine::EventLog::Emit("analytics", {{"name", name}, {"params", params}});
}

void Analytics::LogTapToPlay() { Send("tap_to_play", engine::EventLog::Fields::object()); }

static std::string LevelEvent(const char* prefix, int lvl) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%03d", prefix, lvl);
  return buf;
}

void Analytics::LogEndGameWin(int lvl) { Send(LevelEvent("level_win_", lvl), {{"level", lvl}}); }
void Analytics::LogEndGameLose(int lvl) { Send(LevelEvent("level_lose_", lvl), {{"level", lvl}}); }
void Analytics::LogEventByName(const std::string& name) { Send(name, engine::EventLog::Fields::object()); }

void Analytics::LogFirstLogJoystick() {
  if (engine::PlayerPrefs::GetInt("first_use_joystik", 0) != 0) return;
  Send("first_use_joystik", engine::EventLog::Fields::object());
  engine::PlayerPrefs::SetInt("first_use_joystik", 1);
}

}  // namespace game
