/*
 * Dresses the role card from the current level's player role and plays the matching start sound
 * each time the card is shown.
 */
#include "game/ui/ui_show_role.h"

#include <cctype>

#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/sound/sound_manager.h"

namespace game {

void UiShowRole::OnCreate() {
  imgBackground = &Image("imgBackground");
  txtRole = &Text("txtRole");
  imgWeapon = &Text("imgWeapon");
}

void UiShowRole::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  // Hiding skips Init, so the sound does not play again as the card goes.
  if (isShow) Init();
}

void UiShowRole::Init() {
  GameManager* gm = GameManager::Instance;
  LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
  // With no level the card falls back to Human.
  Role role = level ? level->playerRole : Role::Human;
  engine::Color c = role == Role::Monster ? zombieColor : humanColor;
  imgBackground->color = c;
  std::string name(RoleName(role));
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  txtRole->text = name;
  // Icon font glyphs: a skull for the monster, a shield for the rest.
  imgWeapon->text = role == Role::Monster ? "\xEF\x86\x88" : "\xEF\x84\xB2";
  if (SoundManager* sm = SoundManager::Instance()) {
    if (role == Role::Monster)
      sm->PlaySoundStartMonster();
    else
      sm->PlaySoundStartCrewmate();
  }
}

}  // namespace game
