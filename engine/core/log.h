#pragma once
// The engine's log. Game code reports misuse and content errors here with fixed texts;
// tests capture the lines to check them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Info = 0, Warning = 1, Error = 2 };

const char* LogSeverityName(LogSeverity s);

struct LogLine {
  LogSeverity severity;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text) { Write(LogSeverity::Info, text); }
  static void Warning(std::string_view text) { Write(LogSeverity::Warning, text); }
  static void Error(std::string_view text) { Write(LogSeverity::Error, text); }
  static void Write(LogSeverity severity, std::string_view text);

  /// A listener sees every line (the event log uses one). Returns an id for RemoveListener.
  using Listener = std::function<void(LogSeverity, std::string_view)>;
  static int AddListener(Listener l);
  static void RemoveListener(int id);
  /// Lines at or above this severity also go to stderr. Default Warning.
  static void SetEchoLevel(LogSeverity s);
  static void SetEcho(bool on);
};

/// Collects log lines for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& Lines() const { return lines; }
  bool Contains(LogSeverity s, std::string_view text) const;
  int Count(LogSeverity s) const;
  void Clear() { lines.clear(); }

 private:
  std::vector<LogLine> lines;
  int id;
  bool echoWas;
};

}  // namespace engine
