#pragma once
// Bonus button: the player turns invisible and unseen for the rest of the level.
#include "game/level_objects/bonus.h"

namespace game {

class InvisibleBonusUI : public Bonus {
 public:
  /// What stands for "no limit" in a detection range taken away (the stealth box uses the same).
  static constexpr float UNLIMITED_RANGE = 10001.0f;
  void OnStart() override { Show(); }
  void OnEnd() override { Hide(); }
  void Apply() override;
  std::string GetId() const override { return "invisible"; }
};

}  // namespace game
