#pragma once
// The run's event log: one JSON object a line, each with the game time `t`, the `frame` and
// the `type`, then the event's own members in the order given. Written only when a file
// was opened (--events); otherwise every call is a cheap no-op.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class EventLog {
 public:
  using Fields = nlohmann::ordered_json;
  static bool Open(const std::string& path, std::string* error = nullptr);
  static void Close();
  static bool IsOpen();
  /// `fields` must be a JSON object (or null for none).
  static void Emit(std::string_view type, const Fields& fields = Fields::object());
  /// Lines written so far (tests and the run summary).
  static long LinesWritten();
};

}  // namespace engine
