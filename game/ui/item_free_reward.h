#pragma once
// A milestone of the lucky wheel's free-reward bar: placed by the video spins it needs (twenty
// span the bar), and handed out through the reward popup once the spins are reached.
#include <functional>
#include <string>

#include "engine/ui/widget.h"
#include "game/player_data/reward_end_game.h"

namespace game {

class ItemFreeReward {
 public:
  /// The marker's widgets: `root` holds children named icon, txtNumberSpin and imgBg; the
  /// bar's width is the first child of `root`'s parent, when it has one.
  void Bind(engine::Widget& root);
  void Init(const RewardEndGame& data);

  engine::Widget* root = nullptr;
  engine::Widget* icon = nullptr;
  engine::Widget* txtNumberSpin = nullptr;
  engine::Widget* imgBg = nullptr;
  /// [0] reached or owned, [1] still open.
  engine::Color listSprBg[2] = {engine::Color(1, 0.82f, 0.2f, 1), engine::Color(0.35f, 0.38f, 0.45f, 1)};
  float WidthBar = 737;
  int bgIndex = 1;  ///< which background the marker shows
  /// Opens the reward popup in its wheel form; by default the controller's OpenPopupReward.
  std::function<void(const RewardEndGame&)> openReward;
};

}  // namespace game
