#pragma once
// Records to and from JSON text, member by member (see json_fields.h for how records list them).
#include <optional>
#include <string>

#include "engine/storage/json_fields.h"

namespace engine {

class JsonUtility {
 public:
  /// Compact JSON, members in the order the record lists them: {"level":1,"isKeyCollected":false}.
  /// Text that is not valid UTF-8 is written with replacement characters rather than failing.
  template <class T>
  static std::string ToJson(const T& value, bool prettyPrint = false) {
    OrderedJson j;
    JsonField<T>::Write(j, value);
    return j.dump(prettyPrint ? 4 : -1, ' ', false, OrderedJson::error_handler_t::replace);
  }

  /// Fills the members present in `text` and leaves the others. On text that does not parse, is
  /// not of the record's shape or holds a member of the wrong type: false, a message in `error`,
  /// and `value` exactly as it was.
  template <class T>
  static bool FromJsonOverwrite(const std::string& text, T& value, std::string* error = nullptr) {
    OrderedJson j;
    std::string message;
    if (!Parse(text, j, message)) return Report(message, error);
    T copy = value;
    if (!JsonField<T>::Read(j, copy, message)) return Report(json_detail::FinishPath(message), error);
    value = std::move(copy);
    if (error) error->clear();
    return true;
  }

  /// A fresh T{} filled from `text`; nothing when FromJsonOverwrite would fail.
  template <class T>
  static std::optional<T> FromJson(const std::string& text, std::string* error = nullptr) {
    T value{};
    if (!FromJsonOverwrite(text, value, error)) return std::nullopt;
    return value;
  }

  /// Parses JSON text; false with a message (line and column) when it is not valid JSON.
  static bool Parse(const std::string& text, OrderedJson& out, std::string& error);

 private:
  static bool Report(const std::string& message, std::string* error) {
    if (error) *error = message;
    return false;
  }
};

}  // namespace engine
