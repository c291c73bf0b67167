#pragma once
// The game's debug logger: release builds keep the calls but they do nothing.

namespace game {

class Logger {
 public:
  template <class... A>
  static void Log(const A&...) {}
  template <class... A>
  static void LogWarning(const A&...) {}
  template <class... A>
  static void LogError(const A&...) {}
};

}  // namespace game
