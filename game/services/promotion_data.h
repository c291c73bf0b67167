#pragma once
// The promotion server's list of the maker's other apps, and the checks every name from it
// passes before it may name a file or a saved key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class CreativeType { Image = 0, Gif = 1, Video = 2 };
enum class TypeMoreGamePanel { SceneMainHome = 0, SceneChoose = 1, Pause_SceneLevel = 2, EndGame_SceneLevel = 3, Reborn_SceneLevel = 4 };

std::string_view CreativeTypeName(CreativeType t);
std::string_view TypeMoreGamePanelName(TypeMoreGamePanel t);

/// One promoted app.
struct PromotionConfig {
  int Version = 0;  ///< of the creative; a change forces a new download
  int Id = 0;       ///< creative id (part of the cached image's name)
  std::string PackageName;
  std::string Name;
  std::string Description;
  std::string Icon;
  std::string Bonus;
  int64_t Platform = 0;
  std::string Url;       ///< store link opened on tap
  std::string Creative;  ///< address of the image or video
  CreativeType Type = CreativeType::Image;
};

struct AppPromotion {
  std::string PackageName;
  std::string Name, Description, Icon, Bonus;
  int64_t Platform = 0;
  std::string Url;
  std::vector<PromotionConfig> App;
};

/// The list, or none with `error` set for a body that is not a JSON object of this shape.
/// Entries whose PackageName fails IsSafePackageName are left out (each named in `skipped`).
std::optional<AppPromotion> ParsePromotion(std::string_view body, std::string* error, std::vector<std::string>* skipped = nullptr);

/// A package name fit to become part of a file name or a key: 1 to 128 of [A-Za-z0-9._], no "..".
bool IsSafePackageName(std::string_view name);
/// The saved key of an app's cached creative version, under a prefix of our own so that a
/// server-chosen name can never be one of the game's keys ("GOLD", "DataLevel").
std::string PromoVersionKey(std::string_view packageName);
/// Cache file names under the data folder's AppPromotion folder.
std::string PromoImageFile(const PromotionConfig& c);
std::string PromoVideoFile(const PromotionConfig& c);

}  // namespace game
