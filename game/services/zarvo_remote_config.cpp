/*
 * Fetches a flat set of settings, keeps them as text in one active map and converts them when they
 * are looked up. RemoteConfigInit loads the saved answer and opens the lookups; FetchData then
 * reuses a fresh cache or asks the configured source. Files, responses and failures all end in
 * Complete, which saves and activates a good answer and otherwise leaves the active map alone.
 * Until RemoteConfigInit has run, the typed getters return the caller's default even if a fetch
 * has filled the map.
 */
#include "game/services/zarvo_remote_config.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/settings.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/storage/player_prefs.h"
#include "game/services/game_service.h"

namespace game {
namespace {

// A static inside the function is built on first use, so the map exists however early it is asked
// for.
std::map<std::string, std::string>& Active() {
  static std::map<std::string, std::string> v;
  return v;
}

constexpr size_t MAX_BODY = 256 << 10;
constexpr size_t MAX_KEYS = 256;

// The cached answer: {"fetchTime": "yyyy-MM-dd HH:mm:ss", "values": {...}}.
bool LoadCache(std::map<std::string, std::string>* values, engine::DateTime* fetchTime) {
  std::string text = engine::PlayerPrefs::GetString(ZarvoRemoteConfig::CACHE_KEY, "");
  if (text.empty()) return false;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("values") || !j["values"].is_object()) return false;
  std::string error;
  // Saved values pass the same checks as a fresh answer, so a damaged save is refused as a whole.
  if (!ZarvoRemoteConfig::ParseValues(j["values"].dump(), values, &error)) return false;
  auto t = j.contains("fetchTime") && j["fetchTime"].is_string() ? engine::DateTime::Parse(j["fetchTime"].get<std::string>())
                                                                : std::nullopt;
  // A missing or unreadable time does not discard the values; the time is then a default DateTime.
  if (fetchTime) *fetchTime = t.value_or(engine::DateTime{});
  return true;
}

void Activate(std::map<std::string, std::string> values, const engine::DateTime& fetchTime) {
  Active() = std::move(values);
  engine::Log::Info("Remote data loaded and ready (last fetch time " + fetchTime.ToString() + ").");
}

void Complete(bool ok, const std::string& body, const std::string& error, bool expected = false) {
  // Set before the outcome is looked at, so despite its name it means that the fetch has ended,
  // not that it worked.
  GameService::IsLoadRemoteConfigSucces = true;
  std::map<std::string, std::string> values;
  std::string why = error;
  // A body that does not parse takes the failure path, which leaves both the cache and the active
  // values untouched.
  if (ok && !ZarvoRemoteConfig::ParseValues(body, &values, &why)) ok = false;
  if (!ok) {
    // The game runs on what was activated before: the defaults or an earlier run's answer.
    engine::Log::Info("Fetch encountered an error.");
    // An offline run (no source set) is no fault to warn about.
    engine::Log::Write(expected ? engine::LogSeverity::Info : engine::LogSeverity::Warning,
                       "Fetch failed for unknown reason: " + why);
    return;
  }
  engine::Log::Info("Fetch completed successfully!");
  engine::DateTime now = engine::Clock::Now();
  nlohmann::json cache = {{"fetchTime", now.ToString()}, {"values", nlohmann::json(values)}};
  engine::PlayerPrefs::SetString(ZarvoRemoteConfig::CACHE_KEY, cache.dump());
  Activate(std::move(values), now);
}

}  // namespace

bool ZarvoRemoteConfig::isInit = false;
bool ZarvoRemoteConfig::InitSuccess = false;

bool ZarvoRemoteConfig::ParseValues(const std::string& body, std::map<std::string, std::string>* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (body.size() > MAX_BODY) return fail("the answer is too long");
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return fail("the answer is not JSON");
  if (!j.is_object()) return fail("the answer is not a JSON object");
  if (j.size() > MAX_KEYS) return fail("the answer has too many keys");
  // Collected in a local map, so `out` changes only when every value is accepted. {"a": 3, "b":
  // true} becomes "3" and "true"; a single null, array or object fails the whole answer.
  std::map<std::string, std::string> values;
  for (auto& [k, v] : j.items()) {
    if (v.is_string()) values[k] = v.get<std::string>();
    else if (v.is_boolean()) values[k] = v.get<bool>() ? "true" : "false";
    else if (v.is_number()) values[k] = v.dump();
    else return fail("the value of '" + k + "' is not a text, number or boolean");
  }
  *out = std::move(values);
  return true;
}

void ZarvoRemoteConfig::RemoteConfigInit() {
  if (isInit) return;
  isInit = true;
  // An earlier run's answer is what the game reads until a new one arrives.
  std::map<std::string, std::string> cached;
  engine::DateTime fetchTime;
  // The age is not checked here: an old answer still serves until FetchData brings a newer one.
  if (LoadCache(&cached, &fetchTime)) Active() = std::move(cached);
  engine::Log::Info("RemoteConfig configured and ready!");
  // Set before the callback below, so lookups made inside it already see the cached values.
  InitSuccess = true;
  if (GameService::ActionInitAnalyticsDone) GameService::ActionInitAnalyticsDone();
}

void ZarvoRemoteConfig::FetchData() {
  engine::Log::Info("Fetching data...");
  std::map<std::string, std::string> cached;
  engine::DateTime fetchTime;
  if (LoadCache(&cached, &fetchTime)) {
    long long age = engine::Clock::Now().ToSeconds() - fetchTime.ToSeconds();
    // An answer fetched at 12:00:00 is reused at 14:59:59 (age 10799) and asked for again at
    // 15:00:00 (10800). A negative age, as after the clock is set back, counts as stale; otherwise
    // such an answer could be reused for far too long.
    if (age >= 0 && age < MAX_AGE_SECONDS) {
      GameService::IsLoadRemoteConfigSucces = true;
      engine::Log::Info("Fetch completed successfully!");
      Activate(std::move(cached), fetchTime);
      return;
    }
  }
  std::string source = engine::Settings::GetString("remote_config_url", "");
  if (source.empty()) {
    Complete(false, "", "no remote_config_url is set", true);
    return;
  }
  if (source.find("://") == std::string::npos) {
    // A local file stands in for the service.
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      Complete(false, "", "cannot read " + source);
      return;
    }
    // One byte more than the limit is read, so an oversized file arrives as MAX_BODY + 1 bytes and
    // ParseValues refuses it, instead of parsing a cut-off text. The resize below trims the buffer
    // to what a shorter file held.
    std::string body(MAX_BODY + 1, '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    body.resize(static_cast<size_t>(in.gcount()));
    Complete(true, body, "");
    return;
  }
  if (!engine::Settings::GetBool("internetReachable", true)) {
    Complete(false, "", "no internet");
    return;
  }
  engine::HttpRequest rq;
  rq.url = source;
  rq.maxBodyBytes = MAX_BODY;
  rq.totalTimeoutSeconds = 15;
  // The callback captures nothing and works on static state, so no object has to outlive the
  // request.
  engine::Http::Send(std::move(rq), [](const engine::HttpResponse& r) { Complete(r.ok, r.body, r.error); });
}

std::string ZarvoRemoteConfig::GetStringConfig(const std::string& key, const std::string& defaultValue) {
  if (!InitSuccess) return defaultValue;
  auto it = Active().find(key);
  // A key stored with an empty text returns that empty text, not the default.
  return it == Active().end() ? defaultValue : it->second;
}

bool ZarvoRemoteConfig::GetBoolConfig(const std::string& key, bool defaultValue) {
  if (!InitSuccess) return defaultValue;
  auto it = Active().find(key);
  if (it == Active().end()) return defaultValue;
  std::string v;
  // Lower-casing makes "TRUE" and "On" match. Spaces are not trimmed, so " true" falls through to
  // the default.
  for (char c : it->second) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "true" || v == "1" || v == "yes" || v == "y" || v == "on") return true;
  if (v == "false" || v == "0" || v == "no" || v == "n" || v == "off") return false;
  return defaultValue;
}

int ZarvoRemoteConfig::GetIntConfig(const std::string& key, int defaultValue) {
  std::string text = GetStringConfig(key, "");
  if (!InitSuccess || text.empty()) return defaultValue;
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12" gives 12, while "12abc", "3.5" and " 7" give the default.
  // "3000000000" does not fit an int, sets ec and gives the default too.
  if (ec != std::errc() || end != text.data() + text.size()) return defaultValue;
  return v;
}

float ZarvoRemoteConfig::GetFloatConfig(const std::string& key, float defaultValue) {
  std::string text = GetStringConfig(key, "");
  if (!InitSuccess || text.empty()) return defaultValue;
  float v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars accepts "inf" and "nan" as floats, so the isfinite test is what keeps them from the
  // caller.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return defaultValue;
  return v;
}

// The saved cache is not erased, so the next RemoteConfigInit loads it again.
void ZarvoRemoteConfig::Reset() {
  isInit = false;
  InitSuccess = false;
  Active().clear();
}

// This is the live map, not a copy: a later fetch or Reset changes what the reference shows.
const std::map<std::string, std::string>& ZarvoRemoteConfig::Values() { return Active(); }

}  // namespace game
