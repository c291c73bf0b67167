/*
 * Sends each log line to stderr and to the registered listeners, all through one shared state that
 * State() builds on first use. Write echoes first, then calls the listeners in the order they were
 * added, and those may log, add or remove listeners themselves. LogCapture is a listener too, and
 * it turns the echo off while it lives. Nothing here locks, so calls must not overlap between
 * threads.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
struct LogState {
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  LogSeverity echoLevel = LogSeverity::Warning;
  bool echo = true;
  int writing = 0;  ///< nesting depth of Write; removals wait until it is back to 0
};
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

const char* LogSeverityName(LogSeverity s) {
  switch (s) {
    case LogSeverity::Info: return "info";
    case LogSeverity::Warning: return "warning";
    case LogSeverity::Error: return "error";
  }
  return "info";
}

void Log::Write(LogSeverity severity, std::string_view text) {
  auto& s = State();
  if (s.echo && severity >= s.echoLevel) {
    std::fprintf(stderr, "[%s] %.*s\n", LogSeverityName(severity), static_cast<int>(text.size()), text.data());
  }
  // Iterate by index: a listener may add or remove listeners. Removed ones are blanked
  // while writing and swept afterwards, so the ones after them are not skipped.
  ++s.writing;
  for (size_t i = 0; i < s.listeners.size(); ++i) {
    // A copy, because the callback may add a listener, which can move the vector's storage, or
    // remove itself, which blanks the stored function while it is still running.
    auto fn = s.listeners[i].second;
    if (fn) fn(severity, text);
  }
  if (--s.writing == 0)
    std::erase_if(s.listeners, [](const std::pair<int, Log::Listener>& l) { return !l.second; });
}

int Log::AddListener(Listener l) {
  auto& s = State();
  s.listeners.emplace_back(s.nextId, std::move(l));
  // Ids count up from 1, so the id of a removed listener is not handed out again.
  return s.nextId++;
}

void Log::RemoveListener(int id) {
  auto& s = State();
  for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it) {
    if (it->first == id) {
      if (s.writing > 0)
        it->second = nullptr;
      else
        s.listeners.erase(it);
      return;
    }
  }
}

void Log::SetEchoLevel(LogSeverity s) { State().echoLevel = s; }
void Log::SetEcho(bool on) { State().echo = on; }

LogCapture::LogCapture() {
  // The old value is saved so that a capture nested in another leaves the echo off when it ends.
  echoWas = State().echo;
  State().echo = false;
  id = Log::AddListener([this](LogSeverity s, std::string_view t) { lines.push_back({s, std::string(t)}); });
}

LogCapture::~LogCapture() {
  Log::RemoveListener(id);
  State().echo = echoWas;
}

bool LogCapture::Contains(LogSeverity s, std::string_view text) const {
  for (auto& l : lines)
    if (l.severity == s && l.text.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(LogSeverity s) const {
  int n = 0;
  for (auto& l : lines) n += l.severity == s;
  return n;
}

}  // namespace engine
