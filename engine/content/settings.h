#pragma once
// The run's settings: content/settings.json with the members of an optional override file
// (`--settings FILE`) replacing its own. Services read their configuration from here (server
// URLs, ad fill rates, reachability); tests and scripts may change a member while running.
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
 public:
  /// Reads `contentRoot`/settings.json (missing: no settings; broken: logged, no settings),
  /// then the override file when one is named. An override that cannot be read or is not a JSON
  /// object is the caller's error: returns false with `error` set and keeps what was there.
  static bool Load(const std::string& contentRoot, const std::string& overridePath, std::string* error);
  /// Forgets every member (tests start from nothing).
  static void Reset();

  static const nlohmann::json& Root();
  /// The member named `name`, or null when absent.
  static const nlohmann::json* Member(const std::string& name);
  /// A member replaced (or added) for the rest of the run.
  static void Set(const std::string& name, nlohmann::json value);

  /// Typed lookups of a top-level member, or of "object.member" one level down; a member of
  /// the wrong type logs a warning once and answers the fallback.
  static bool GetBool(const std::string& path, bool fallback);
  static double GetNumber(const std::string& path, double fallback);
  static std::string GetString(const std::string& path, const std::string& fallback);
};

}  // namespace engine
