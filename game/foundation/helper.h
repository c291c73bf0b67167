#pragma once
// Shared texts (persisted keys, rewarded-video placements) and time formatting helpers.
#include <string>
#include <string_view>

namespace game {

class Helper {
 public:
  // Persisted keys.
  static constexpr const char* DataLevel = "DataLevel";
  static constexpr const char* DataMaxLevelReached = "DataMaxLevelReached";
  static constexpr const char* Stats = "Stats";
  static constexpr const char* DataTypeHat = "DataTypeHat";
  static constexpr const char* DataTypeSkin = "DataTypeSkin";
  static constexpr const char* DataTypePet = "DataTypePet";
  static constexpr const char* DataEquipHat = "DataEquipHat";
  static constexpr const char* DataEquipSkin = "DataEquipSkin";
  static constexpr const char* DataEquipPet = "DataEquipPet";
  static constexpr const char* DataNumberWatchVideo = "DataNumberWatchVideo";
  static constexpr const char* GOLD = "GOLD";
  static constexpr const char* KEY = "KEY";
  static constexpr const char* CurrentRewardEndGame = "CurrentRewardEndGame";
  static constexpr const char* ProcessReceiveEndGame = "ProcessReceiveEndGame";
  static constexpr const char* SoundSetting = "SoundSetting";
  static constexpr const char* MusicSetting = "MusicSetting";
  static constexpr const char* DragonTextureIndexes = "DragonTextureIndexes";
  static constexpr const char* CyclopsTextureIndexes = "CyclopsTextureIndexes";

  // Rewarded-video placements.
  static constexpr const char* video_shop_pet = "video_shop_pet";
  static constexpr const char* video_shop_skin = "video_shop_skin";
  static constexpr const char* video_shop_hat = "video_shop_hat";
  static constexpr const char* video_reward_end_game = "video_reward_end_game";
  static constexpr const char* video_reward_chest_key = "video_reward_chest_key";
  static constexpr const char* video_reward_lucky_wheel = "video_reward_lucky_wheel";
  static constexpr const char* video_reward_revive = "video_reward_revive";
  static constexpr const char* video_reward_x3_gold_end_game = "video_x3_gold_end_game";
  static constexpr const char* video_reward_choose_role = "video_reward_choose_role";
  static constexpr const char* video_reward_gift_box = "video_reward_gift_box";
  /// Format with {0} = the stat being upgraded; see VideoRewardUpgrade.
  static constexpr const char* video_reward_upgrade = "video_reward_upgrade_{0}";
  /// video_reward_upgrade with {0} replaced by `stat`.
  static std::string VideoRewardUpgrade(std::string_view stat);

  /// "05:09", or "05M 09S" when `isSpaceSpecial`.
  static std::string FormatTime(int minute, int second, bool isSpaceSpecial = false);
  /// "03:07", or "03H 07M" when `isSpaceSpecial`.
  static std::string FormatTimeIgnorSecond(int hour, int minute, bool isSpaceSpecial = false);
  /// True when the stamp is empty, unparsable, or from an earlier calendar day than
  /// engine::Clock::Now(). `isUnbiasedTime` has no effect.
  static bool CheckNewDay(const std::string& stringTimeCheck, bool isUnbiasedTime = false);
};

}  // namespace game
