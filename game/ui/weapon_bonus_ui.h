#pragma once
// Bonus button: the player takes up a random armed role and its weapon. Not offered to a
// monster player, whose claws would be taken away.
#include <array>

#include "game/game/game_types.h"
#include "game/level_objects/bonus.h"

namespace game {

class WeaponBonusUI : public Bonus {
 public:
  void OnStart() override;
  void OnEnd() override { Hide(); }
  void Apply() override;
  std::string GetId() const override { return "weapon"; }

  std::array<Role, 3> randomRoles{Role::Bat, Role::Sword, Role::Hunter};
};

}  // namespace game
