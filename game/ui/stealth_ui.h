#pragma once
// Bonus button: the player gets a hiding box to go stealthy in.
#include "game/level_objects/bonus.h"

namespace game {

class StealthUI : public Bonus {
 public:
  void OnStart() override { Show(); }
  void OnEnd() override { Hide(); }
  void Apply() override;
  std::string GetId() const override { return "stealth"; }
};

}  // namespace game
