/*
 * Sorts placement names into interstitials and rewarded videos by exact text, or by prefix for
 * upgrades. CheckKnown warns about names that fit neither, so a new placement must be added to one
 * of the two tests.
 */
#include "game/services/ad_placements.h"

#include <set>

#include "engine/core/log.h"

namespace game {

bool AdPlacements::IsInterstitial(std::string_view p) {
  return p == END_GAME_WIN || p == END_GAME_LOSE || p == INGAME_INTER;
}

bool AdPlacements::IsRewarded(std::string_view p) {
  for (const char* known : {VIDEO_X3_GOLD_END_GAME, VIDEO_REWARD_REVIVE, VIDEO_REWARD_END_GAME, VIDEO_REWARD_CHEST_KEY,
                            VIDEO_SHOP_HAT, VIDEO_SHOP_SKIN, VIDEO_SHOP_PET, VIDEO_REWARD_CHOOSE_ROLE,
                            VIDEO_REWARD_LUCKY_WHEEL, VIDEO_REWARD_GIFT_BOX, VIDEO_HOUSE_SYSTEM})
    if (p == known) return true;
  std::string_view prefix = VIDEO_REWARD_UPGRADE_PREFIX;
  // The bare prefix is refused: something must follow it, as in "video_reward_upgrade_x".
  return p.size() > prefix.size() && p.substr(0, prefix.size()) == prefix;
}

void AdPlacements::CheckKnown(const std::string& placement) {
  if (IsInterstitial(placement) || IsRewarded(placement)) return;
  static std::set<std::string> warned;
  if (warned.insert(placement).second) engine::Log::Warning("ads: '" + placement + "' is not a placement the game knows");
}

}  // namespace game
