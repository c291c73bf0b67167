#pragma once
// Remote configuration: a few switches and thresholds the game reads by key, each with the
// default its reader passes. Values come from "remote_config_url" (an http(s) URL, or a path
// to a local JSON file), a JSON object of key → value; the last good answer is kept in the
// save ("ZarvoRemoteConfigCache") and reused for 3 hours, and is what a run without the network
// reads. Every lookup answers the caller's default until set-up has run, for a key with no
// value and for a value that does not parse as the type asked for.
#include <map>
#include <string>

namespace game {

/// The build's fixed identifiers.
struct ZarvoConfig {
  static constexpr const char* VersionName = "1.0.12";
  static constexpr int versionCode = 200012;
};

class ZarvoRemoteConfig {
 public:
  static constexpr const char* CACHE_KEY = "ZarvoRemoteConfigCache";
  static constexpr long long MAX_AGE_SECONDS = 3 * 3600;

  static void RemoteConfigInit();
  /// Starts a fetch; the answer arrives on the main thread (engine::Http). A cached answer
  /// younger than 3 hours is used instead of asking again.
  static void FetchData();

  static std::string GetStringConfig(const std::string& key, const std::string& defaultValue);
  static bool GetBoolConfig(const std::string& key, bool defaultValue);
  static int GetIntConfig(const std::string& key, int defaultValue);
  static float GetFloatConfig(const std::string& key, float defaultValue);

  /// Tests: back to not set up, nothing activated.
  static void Reset();
  /// The values activated, as text.
  static const std::map<std::string, std::string>& Values();

  static bool isInit;
  static bool InitSuccess;

  /// The answer's values as text; false (values untouched) for a body that is not a JSON
  /// object of texts, numbers and booleans.
  static bool ParseValues(const std::string& body, std::map<std::string, std::string>* out, std::string* error);
};

}  // namespace game
