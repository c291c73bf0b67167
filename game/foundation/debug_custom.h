#pragma once
#include <string_view>

namespace game {

/// Debug output that the shipped game keeps silent.
class DebugCustom {
 public:
  template <class... A>
  static void Log(A&&...) {}
  template <class... A>
  static void LogError(A&&...) {}
  template <class... A>
  static void LogColor(A&&...) {}
};

}  // namespace game
