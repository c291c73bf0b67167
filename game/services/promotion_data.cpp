/*
 * Turns the promotion server's JSON into an AppPromotion and builds the file names and saved keys
 * that go with its entries. ParsePromotion checks the size and shape first, then pulls each field
 * through Read, which refuses numbers that do not fit. Most faults reject the whole list, but an
 * entry whose package name fails IsSafePackageName is dropped alone, so the names and keys built
 * later come from names that passed.
 */
#include "game/services/promotion_data.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace game {

std::string_view CreativeTypeName(CreativeType t) {
  switch (t) {
    case CreativeType::Image: return "Image";
    case CreativeType::Gif: return "Gif";
    case CreativeType::Video: return "Video";
  }
  // Reached only by a value outside the enumerators, which a cast from an integer can produce.
  return "Image";
}

std::string_view TypeMoreGamePanelName(TypeMoreGamePanel t) {
  switch (t) {
    case TypeMoreGamePanel::SceneMainHome: return "SceneMainHome";
    case TypeMoreGamePanel::SceneChoose: return "SceneChoose";
    case TypeMoreGamePanel::Pause_SceneLevel: return "Pause_SceneLevel";
    case TypeMoreGamePanel::EndGame_SceneLevel: return "EndGame_SceneLevel";
    case TypeMoreGamePanel::Reborn_SceneLevel: return "Reborn_SceneLevel";
  }
  return "EndGame_SceneLevel";
}

// With no slash allowed, a name cannot add a folder level to the paths built below: "com.a_b"
// passes, "a/b" and "a..b" do not. The cast to unsigned char matters because isalnum is undefined
// for negative values.
bool IsSafePackageName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return false;
  return true;
}

std::string PromoVersionKey(std::string_view packageName) { return "Promo.CreativeVersion." + std::string(packageName); }
std::string PromoImageFile(const PromotionConfig& c) { return "Image/" + c.PackageName + std::to_string(c.Id); }
// The name carries no Id, so a package has one video file, while its images get one per Id:
// "com.a" with Id 7 gives "Image/com.a7".
std::string PromoVideoFile(const PromotionConfig& c) { return "Video/" + c.PackageName + ".mp4"; }

namespace {

// Fields are read by name; a missing one keeps its default, one of the wrong type fails the list.
template <class T>
bool Read(const nlohmann::json& j, const char* key, T& out, std::string& why) {
  auto it = j.find(key);
  // An explicit null is treated like a missing field.
  if (it == j.end() || it->is_null()) return true;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // The JSON library converts a number of any size by a plain cast: one past the field's range
    // (or not a number at all, as an infinity read from text) is refused here instead.
    if (it->is_number_float()) {
      double d = it->get<double>();
      // The negated form also refuses NaN, which fails both comparisons. The upper bound is
      // exclusive at max + 1: for an int, 2147483647.5 passes and is cut to 2147483647, while
      // 2147483648.0 is refused.
      if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) && d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0)) {
        why = std::string("\"") + key + "\" is out of range";
        return false;
      }
    } else if (it->is_number_unsigned()) {
      // This test must come before the is_number_integer one, which is true for unsigned numbers
      // too; a value above the int64_t range would turn negative when read there.
      if (it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        why = std::string("\"") + key + "\" is out of range";
        return false;
      }
    } else if (it->is_number_integer()) {
      int64_t v = it->get<int64_t>();
      if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) || v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        why = std::string("\"") + key + "\" is out of range";
        return false;
      }
    }
  }
  try {
    out = it->get<T>();
    return true;
  } catch (const nlohmann::json::exception&) {
    why = std::string("\"") + key + "\" has the wrong type";
    return false;
  }
}

}  // namespace

// `skipped` may be null. Begin leaves it out when it checks a fresh body, so the dropped names are
// logged once, by OnLoadAdData.
std::optional<AppPromotion> ParsePromotion(std::string_view body, std::string* error, std::vector<std::string>* skipped) {
  auto fail = [&](const std::string& why) -> std::optional<AppPromotion> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (body.size() > (1u << 20)) return fail("the list is longer than 1 MiB");
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return fail("the list is not JSON");
  if (!j.is_object()) return fail("the list is not a JSON object");
  AppPromotion p;
  std::string why;
  if (!Read(j, "PackageName", p.PackageName, why) || !Read(j, "Name", p.Name, why) ||
      !Read(j, "Description", p.Description, why) || !Read(j, "Icon", p.Icon, why) || !Read(j, "Bonus", p.Bonus, why) ||
      !Read(j, "Platform", p.Platform, why) || !Read(j, "Url", p.Url, why))
    return fail(why);
  auto apps = j.find("App");
  if (apps != j.end() && !apps->is_null()) {
    if (!apps->is_array()) return fail("\"App\" is not an array");
    if (apps->size() > 200) return fail("\"App\" has more than 200 entries");
    for (const auto& a : *apps) {
      if (!a.is_object()) return fail("an \"App\" entry is not an object");
      PromotionConfig c;
      int type = 0;
      if (!Read(a, "Version", c.Version, why) || !Read(a, "Id", c.Id, why) || !Read(a, "PackageName", c.PackageName, why) ||
          !Read(a, "Name", c.Name, why) || !Read(a, "Description", c.Description, why) || !Read(a, "Icon", c.Icon, why) ||
          !Read(a, "Bonus", c.Bonus, why) || !Read(a, "Platform", c.Platform, why) || !Read(a, "Url", c.Url, why) ||
          !Read(a, "Creative", c.Creative, why) || !Read(a, "Type", type, why))
        return fail(why);
      // Checked before the cast, so Type holds one of the three enumerators. A missing "Type"
      // stays 0, which is Image.
      if (type < 0 || type > 2) return fail("an \"App\" entry has an unknown \"Type\" " + std::to_string(type));
      c.Type = static_cast<CreativeType>(type);
      // A missing PackageName is still empty here, so that entry is left out without failing the
      // list.
      if (!IsSafePackageName(c.PackageName)) {
        if (skipped) skipped->push_back(c.PackageName);
        continue;
      }
      p.App.push_back(std::move(c));
    }
  }
  return p;
}

}  // namespace game
