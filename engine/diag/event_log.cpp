/*
 * Writes events as JSON lines to one process-wide file and flushes after each, so the lines
 * already emitted survive if the process dies later.
 */
#include "engine/diag/event_log.h"

#include <cmath>
#include <cstdio>

#include "engine/core/runtime.h"

namespace engine {
namespace {
std::FILE* g_file = nullptr;
long g_lines = 0;
}  // namespace

bool EventLog::Open(const std::string& path, std::string* error) {
  // Closing first lets a second Open switch files without leaking the earlier handle.
  Close();
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    if (error) *error = "cannot write the event log " + path;
    return false;
  }
  g_lines = 0;
  return true;
}

void EventLog::Close() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

bool EventLog::IsOpen() { return g_file != nullptr; }
long EventLog::LinesWritten() { return g_lines; }

void EventLog::Emit(std::string_view type, const Fields& fields) {
  if (!g_file) return;
  Fields line = Fields::object();
  Runtime* rt = Runtime::Current();
  // Milliseconds are enough, and rounding keeps the text identical between runs.
  double t = rt ? std::round(rt->time * 1000.0) / 1000.0 : 0.0;
  line["t"] = t;
  line["frame"] = rt ? rt->frameCount : 0;
  line["type"] = std::string(type);
  // A field named like one of the three members above replaces its value but keeps its place in
  // the line.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Indent -1 keeps the object on one line, and invalid UTF-8 is replaced instead of throwing.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::fputs(text.c_str(), g_file);
  std::fputc('\n', g_file);
  std::fflush(g_file);
  ++g_lines;
}

}  // namespace engine
