#pragma once
// Scripted runs: one command a line, run in order, one step per frame at most.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace hidehunt {

struct ScriptCommand {
  enum class Kind { Wait, Until, Start, Tap, Stick, Look, Release, Screenshot, Quit, Clock };
  Kind kind = Kind::Wait;
  std::string text;      ///< state name, widget path or file
  float a = 0, b = 0;    ///< seconds, or stick/look values
  long long seconds = 0; ///< clock: how far to move the local clock
  bool hasTimeout = false;
  int line = 0;
};

/// Longest script file read; anything longer is refused rather than read without bound.
inline constexpr size_t MAX_SCRIPT_BYTES = 1024 * 1024;

/// Parses a script; on error answers nullopt and sets `error` to "FILE:LINE: message".
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& path, std::string& error);

}  // namespace hidehunt
