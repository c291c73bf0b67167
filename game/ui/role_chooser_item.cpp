/*
 * Fills and answers for one card of the role chooser. Bind finds the card's widgets, Init dresses
 * them for a role and forgets any earlier weapon, and a click passes the card to the popup.
 * DrawWeapon is a separate step that uses the role Init stored.
 */
#include "game/ui/role_chooser_item.h"

#include "game/game/game_manager.h"
#include "game/game/role_data.h"
#include "game/ui/popup_choose_role.h"

namespace game {

void RoleChooserItem::Bind(engine::Canvas& canvas, int index, PopupChooseRole* popup) {
  popupChooseRole = popup;
  // Card 2 needs widgets named roleCard2, roleCard2Image and roleCard2Text.
  const std::string n = "roleCard" + std::to_string(index);
  button = &canvas.Require(n, engine::WidgetKind::Button);
  imageRole = &canvas.Require(n + "Image", engine::WidgetKind::Text);
  textMesh = &canvas.Require(n + "Text", engine::WidgetKind::Text);
}

const char* RoleChooserItem::RoleGlyph(Role r) {
  switch (r) {
    case Role::Monster: return "\uf1e2";  // bomb: the one who hunts
    case Role::Sword: return "\uf0e7";    // bolt
    case Role::Hunter: return "\uf05b";   // crosshairs
    case Role::Bat: return "\uf0e3";      // gavel
    default: return "\uf007";
  }
}

void RoleChooserItem::Init(Role r) {
  role = r;
  WeaponIndex = -1;
  engine::Color c = engine::Color::white();
  GameManager* gm = GameManager::Instance;
  const size_t i = static_cast<size_t>(r);
  // The role's numeric value indexes roleDatas; one out of range or without data leaves the card
  // white.
  if (gm && i < gm->roleDatas.size() && gm->roleDatas[i]) {
    c = gm->roleDatas[i]->Color();
  }
  // Set after the colour is copied, so the role's own alpha never applies.
  c.a = 0.75f;
  button->color = c;
  textMesh->text = std::string(RoleStoredName(r));
  imageRole->text = RoleGlyph(r);
  button->SetActive(true);
}

int RoleChooserItem::DrawWeapon() {
  // Drawn when the card is taken, not when it is shown: cards passed over leave the role's
  // weapon bag as it was.
  GameManager* gm = GameManager::Instance;
  const size_t i = static_cast<size_t>(role);
  // Each call draws afresh and replaces the former weapon; -1 means the role has no data to draw
  // from.
  WeaponIndex = gm && i < gm->roleDatas.size() && gm->roleDatas[i] ? gm->roleDatas[i]->GetIdWeaponRandom() : -1;
  return WeaponIndex;
}

void RoleChooserItem::OnButtonClicked() {
  if (popupChooseRole) popupChooseRole->OnRoleChosen(this);
}

}  // namespace game
