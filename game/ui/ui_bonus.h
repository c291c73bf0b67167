#pragma once
// The bonus buttons at the right of the play screen: the eye, invisibility, the hiding box
// and a random weapon, each a Bonus that slides in before play and after a revive.
#include <vector>

#include "game/level_objects/eye_bonus.h"
#include "game/ui/bonus_text.h"
#include "game/ui/invisible_bonus_ui.h"
#include "game/ui/stealth_ui.h"
#include "game/ui/ui_canvas.h"
#include "game/ui/weapon_bonus_ui.h"

namespace game {

class GameFSM;

class UiBonus : public UICanvas {
 public:
  void OnCreate() override;
  /// Attaches the buttons to the game's states and shows the screen (the buttons stay out
  /// of sight until a level starts).
  void Setup(GameFSM* fsm);
  void OnUpdate(float dt) override;

  EyeBonus eye;
  InvisibleBonusUI invisible;
  StealthUI stealth;
  WeaponBonusUI weapon;
  engine::Widget* btnEye = nullptr;
  engine::Widget* btnInvisible = nullptr;
  engine::Widget* btnStealth = nullptr;
  engine::Widget* btnWeapon = nullptr;
  std::vector<BonusText> labels;

 private:
  bool setUp_ = false;
};

}  // namespace game
