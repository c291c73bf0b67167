#pragma once
// Every placement the game shows an ad for. A placement is also the parameter of the
// watch-video event, so a misspelt one would split the figures: unknown ones are warned about.
#include <string>
#include <string_view>

namespace game {

class AdPlacements {
 public:
  // Interstitials.
  static constexpr const char* END_GAME_WIN = "end_game_win";
  static constexpr const char* END_GAME_LOSE = "end_game_lose";
  static constexpr const char* INGAME_INTER = "ingame_inter";
  // Rewarded videos.
  static constexpr const char* VIDEO_X3_GOLD_END_GAME = "video_x3_gold_end_game";
  static constexpr const char* VIDEO_REWARD_REVIVE = "video_reward_revive";
  static constexpr const char* VIDEO_REWARD_END_GAME = "video_reward_end_game";
  static constexpr const char* VIDEO_REWARD_CHEST_KEY = "video_reward_chest_key";
  static constexpr const char* VIDEO_SHOP_HAT = "video_shop_hat";
  static constexpr const char* VIDEO_SHOP_SKIN = "video_shop_skin";
  static constexpr const char* VIDEO_SHOP_PET = "video_shop_pet";
  static constexpr const char* VIDEO_REWARD_UPGRADE_PREFIX = "video_reward_upgrade_";  ///< + the stat's name
  static constexpr const char* VIDEO_REWARD_CHOOSE_ROLE = "video_reward_choose_role";
  static constexpr const char* VIDEO_REWARD_LUCKY_WHEEL = "video_reward_lucky_wheel";
  static constexpr const char* VIDEO_REWARD_GIFT_BOX = "video_reward_gift_box";
  static constexpr const char* VIDEO_HOUSE_SYSTEM = "video_house_system";

  static bool IsInterstitial(std::string_view placement);
  static bool IsRewarded(std::string_view placement);
  /// Logs a warning, once per placement, for one the game does not know.
  static void CheckKnown(const std::string& placement);
};

}  // namespace game
