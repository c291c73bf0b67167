/*
 * Writes events that carry parameters straight to the event log, whether or not Analytics is
 * ready; parameterless ones go through Analytics and its readiness check.
 */
#include "game/services/ad_analytics.h"

#include "game/services/analytics.h"

namespace game {

void AdAnalytics::LogEvent(const std::string& name, const engine::EventLog::Fields& params) {
  engine::EventLog::Emit("analytics", {{"name", name}, {"params", params}});
}

void AdAnalytics::LogEventWatchVideo(const std::string& placement) {
  LogEvent("event_watch_video", {{"watch_video", placement}});
}

void AdAnalytics::LogEventByName(const std::string& name) { Analytics::LogEventByName(name); }

}  // namespace game
