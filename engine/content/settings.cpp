/*
 * Keeps one JSON object for the whole run and answers lookups in it. Load merges the files into a
 * local object and moves it into the store last, so a rejected override leaves the old settings in
 * force. The typed getters locate a value with Find and report a wrong type through WarnOnce.
 * Pointers from Member lead into the store and must not be kept across Load or Reset.
 */
#include "engine/content/settings.h"

#include <fstream>
#include <set>

#include "engine/core/log.h"

namespace engine {
namespace {

nlohmann::json& Store() {
  static nlohmann::json s = nlohmann::json::object();
  return s;
}

// Warn about a mistyped member once a run, not every frame a service asks.
void WarnOnce(const std::string& path, const char* want) {
  // Keyed by path alone and not emptied by Reset, so a second wrong value at the same path stays
  // silent.
  static std::set<std::string> warned;
  if (warned.insert(path).second) Log::Warning("settings: '" + path + "' is not " + want + "; using its default");
}

const nlohmann::json* Find(const std::string& path) {
  const nlohmann::json& root = Store();
  size_t dot = path.find('.');
  if (dot == std::string::npos) {
    auto it = root.find(path);
    return it == root.end() ? nullptr : &*it;
  }
  // Only the first dot splits: "a.b.c" looks for a member "b.c" inside "a".
  auto outer = root.find(path.substr(0, dot));
  if (outer == root.end() || !outer->is_object()) return nullptr;
  auto it = outer->find(path.substr(dot + 1));
  return it == outer->end() ? nullptr : &*it;
}

bool ReadObject(const std::string& path, nlohmann::json& out, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  // With exceptions off, a syntax error yields a discarded value to test for instead of a throw.
  out = nlohmann::json::parse(in, nullptr, false);
  if (out.is_discarded()) {
    why = "is not valid JSON";
    return false;
  }
  if (!out.is_object()) {
    why = "is not a JSON object";
    return false;
  }
  return true;
}

}  // namespace

bool Settings::Load(const std::string& contentRoot, const std::string& overridePath, std::string* error) {
  nlohmann::json base = nlohmann::json::object();
  std::string path = contentRoot + "/settings.json";
  std::string why;
  if (std::ifstream(path).good() && !ReadObject(path, base, why)) {
    Log::Error(path + " " + why + "; every service keeps its defaults");
    // ReadObject may have left a non-object here, such as an array, and the merge below needs an
    // object.
    base = nlohmann::json::object();
  }
  if (!overridePath.empty()) {
    nlohmann::json over;
    if (!ReadObject(overridePath, over, why)) {
      if (error) *error = "settings file " + overridePath + " " + why;
      return false;
    }
    // Replaces whole top-level members: {"ads": {"a": 1, "b": 2}} overridden by {"ads": {"a": 5}}
    // loses b.
    for (auto it = over.begin(); it != over.end(); ++it) base[it.key()] = it.value();
  }
  Store() = std::move(base);
  return true;
}

void Settings::Reset() { Store() = nlohmann::json::object(); }
const nlohmann::json& Settings::Root() { return Store(); }

const nlohmann::json* Settings::Member(const std::string& name) {
  auto it = Store().find(name);
  return it == Store().end() ? nullptr : &*it;
}

void Settings::Set(const std::string& name, nlohmann::json value) { Store()[name] = std::move(value); }

bool Settings::GetBool(const std::string& path, bool fallback) {
  const nlohmann::json* v = Find(path);
  if (!v) return fallback;
  if (!v->is_boolean()) {
    WarnOnce(path, "true or false");
    return fallback;
  }
  return v->get<bool>();
}

double Settings::GetNumber(const std::string& path, double fallback) {
  const nlohmann::json* v = Find(path);
  if (!v) return fallback;
  // Integers pass too, so 3 comes back as 3.0, but the text "3" gives the fallback.
  if (!v->is_number()) {
    WarnOnce(path, "a number");
    return fallback;
  }
  return v->get<double>();
}

std::string Settings::GetString(const std::string& path, const std::string& fallback) {
  const nlohmann::json* v = Find(path);
  if (!v) return fallback;
  if (!v->is_string()) {
    WarnOnce(path, "a text");
    return fallback;
  }
  return v->get<std::string>();
}

}  // namespace engine
