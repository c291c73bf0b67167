/*
 * Turns game moments into named events, all of which pass a readiness check before Record counts
 * them, logs them and, if a queue is set, pushes a timestamped copy to it. The once-only events
 * also keep flags in PlayerPrefs, which are read before sending and set after it, so a repeat
 * sends nothing.
 */
#include "game/services/analytics.h"

#include <cstdio>

#include "engine/core/clock.h"
#include "engine/diag/event_log.h"
#include "engine/storage/player_prefs.h"
#include "game/services/analytics_queue.h"
#include "game/services/game_service.h"

namespace game {

int Analytics::sentCount = 0;
AnalyticsQueue* Analytics::queue = nullptr;

namespace {

using Fields = engine::EventLog::Fields;

// Does not check readiness itself: callers must test Ready first. The kind goes only into the
// queue entry, so the log line does not tell events, user properties and attribution events apart
// by it.
void Record(const char* kind, const std::string& name, const Fields& params) {
  // User properties and attribution events count too, with or without a queue.
  ++Analytics::sentCount;
  engine::EventLog::Emit("analytics", {{"name", name}, {"params", params}});
  if (Analytics::queue) {
    // The parameters are converted by way of text, from the event log's JSON type to the plain one
    // the queue holds.
    nlohmann::json e = {{"kind", kind}, {"name", name}, {"params", nlohmann::json::parse(params.dump())},
                        {"time", engine::Clock::Now().ToString()}};
    Analytics::queue->Push(std::move(e));
  }
}

bool Ready() { return GameService::AnalyticsInitialized; }

void Send(const std::string& name, const Fields& params = Fields::object()) {
  if (Ready()) Record("event", name, params);
}

std::string LevelEvent(const char* prefix, int lvl) {
  char buf[64];
  // Pads to three digits: level 7 gives "level_win_007", while level 1234 keeps all four.
  std::snprintf(buf, sizeof buf, "%s%03d", prefix, lvl);
  return buf;
}

constexpr const char* FIRST_JOYSTICK = "first_use_joystik";
constexpr const char* KEY_FIRST = "collect_key_the_first";
constexpr const char* KEY_SECOND = "collect_key_the_second";
constexpr const char* LUMORA_SECOND = "collect_lumora_the_second";
// Asked each time the player starts walking: the key is made at start-up, not a string a time.
const std::string FIRST_JOYSTICK_KEY = FIRST_JOYSTICK;

// A flag never written reads as 0, meaning the event has not been sent yet.
int Flag(const char* key) { return engine::PlayerPrefs::GetInt(key, 0); }
int Flag(const std::string& key) { return engine::PlayerPrefs::GetInt(key, 0); }
void SetFlag(const char* key) { engine::PlayerPrefs::SetInt(key, 1); }

}  // namespace

void Analytics::SetUserProperty(const std::string& key, const std::string& value) {
  if (Ready()) Record("user_property", "user_property", Fields{{"key", key}, {"value", value}});
}

void Analytics::LogTapToPlay() { Send("tap_to_play"); }

void Analytics::LogFirstLogJoystick() {
  if (!Ready() || Flag(FIRST_JOYSTICK_KEY) != 0) return;
  Send(FIRST_JOYSTICK);
  SetFlag(FIRST_JOYSTICK);
}

void Analytics::LogEndGameWin(int lvl) { Send(LevelEvent("level_win_", lvl)); }
void Analytics::LogEndGameLose(int lvl) { Send(LevelEvent("level_lose_", lvl)); }

// The flags are only touched once the service is up: a collection before that must not use up
// the installation's one "first" event.
void Analytics::LogLevelCollectKeyTheFirst(int lvl) {
  if (!Ready() || Flag(KEY_FIRST) != 0) return;
  Send("collect_key_first_lvl_" + std::to_string(lvl));
  SetFlag(KEY_FIRST);
}

void Analytics::LogLevelCollectKeyTheSecond(int lvl) {
  // Needs the first flag already set. The first-key method sets it before returning, so calling
  // both for one pickup, first then second, would send both events.
  if (!Ready() || Flag(KEY_SECOND) != 0 || Flag(KEY_FIRST) != 1) return;
  Send("collect_key_second_lvl_" + std::to_string(lvl));
  SetFlag(KEY_SECOND);
}

// The running collectible shares the keys' "first" flag: whichever comes first ever sends its
// own first event, and the other kind's first event never goes out.
void Analytics::LogLevelCollectLumoraTheFirst(int lvl) {
  if (!Ready() || Flag(KEY_FIRST) != 0) return;
  Send("collect_lumora_first_lvl_" + std::to_string(lvl));
  SetFlag(KEY_FIRST);
}

void Analytics::LogLevelCollectLumoraTheSecond(int lvl) {
  // The first flag may have been set by a key, so this can go out without a first lumora event
  // before it.
  if (!Ready() || Flag(LUMORA_SECOND) != 0 || Flag(KEY_FIRST) != 1) return;
  Send("collect_lumora_second_lvl_" + std::to_string(lvl));
  SetFlag(LUMORA_SECOND);
}

void Analytics::LogEventByName(const std::string& name) { Send(name); }

void Analytics::LogEventWatchVideo(const std::string& name) { Send("event_watch_video", Fields{{"watch_video", name}}); }

void Analytics::LogEvent(const std::string& name, const nlohmann::ordered_json& params) {
  // Anything but an object is replaced by an empty one; the event itself still goes out.
  Send(name, params.is_object() ? params : Fields::object());
}

void Analytics::LogAttributionEvent(const std::string& name, const nlohmann::ordered_json& values) {
  if (Ready()) Record("attribution", name, values.is_object() ? values : Fields::object());
}

}  // namespace game
