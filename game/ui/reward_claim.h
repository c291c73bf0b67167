#pragma once
// What claiming a reward of the reward popup pays: an owned item (a coin record always counts
// as owned) pays its NumberCoinReplace, a new one is unlocked and equipped; either way the
// end-of-level reward moves on to the next one, whichever screen offered the reward.
// The reward popup's claim, and what a screen without the popup pays at once.
#include "game/player_data/reward_end_game.h"

namespace game {

/// Pays `reward`; answers the coins added.
int ClaimReward(const RewardEndGame& reward);
/// The end-of-level reward's progress back to 0 and its index one on.
void SetupNextReward();

}  // namespace game
