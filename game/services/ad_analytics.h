#pragma once
// The ad layer's analytics events. Those without parameters go through Analytics; those with
// parameters are written as the event log's `analytics` line, the same line Analytics writes,
// until Analytics takes parameters itself. This file is the one place to move them.
#include <string>

#include "engine/diag/event_log.h"

namespace game {

class AdAnalytics {
 public:
  static void LogEvent(const std::string& name, const engine::EventLog::Fields& params);
  /// "event_watch_video" with "watch_video" = the placement, sent when a rewarded video pays.
  static void LogEventWatchVideo(const std::string& placement);
  /// A parameterless event, through Analytics.
  static void LogEventByName(const std::string& name);
};

}  // namespace game
