#pragma once
// One card of the role chooser: the role it offers, in the role's colour, with a weapon of
// that role drawn for the level.
#include "engine/ui/canvas.h"
#include "game/game/game_types.h"

namespace game {

class PopupChooseRole;

class RoleChooserItem {
 public:
  void Bind(engine::Canvas& canvas, int index, PopupChooseRole* popup);
  void Init(Role role);
  void OnButtonClicked();
  /// A weapon of the role not drawn since its bag was last refilled, kept in WeaponIndex.
  int DrawWeapon();
  /// The icon-font glyph of a role's card.
  static const char* RoleGlyph(Role role);

  engine::Widget* button = nullptr;
  engine::Widget* imageRole = nullptr;
  engine::Widget* textMesh = nullptr;
  PopupChooseRole* popupChooseRole = nullptr;
  Role role = Role::Monster;
  int WeaponIndex = -1;
};

}  // namespace game
