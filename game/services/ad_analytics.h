#pragma once
// The ad layer's analytics events that carry parameters. They are written as the event log's
// `analytics` line, the same line Analytics writes; they move into Analytics once it takes
// parameters, and until then they are counted in Analytics::sentCount like its own.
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
