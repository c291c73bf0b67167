// The HUD's three bonus buttons.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/characters/character.h"
#include "game/characters/collector.h"
#include "game/characters/skin_changer.h"
#include "game/ui/invisible_bonus_ui.h"
#include "game/ui/stealth_ui.h"
#include "game/ui/weapon_bonus_ui.h"

namespace game {

namespace {
// Null, after a warning that names the bonus, when there is no player or the player has no
// collector. Callers then skip the resources but still hide their button.
Collector* PlayerCollector(const char* bonus) {
  Character* p = Bonus::Player();
  Collector* c = p ? p->GetCollector() : nullptr;
  if (!c) engine::Log::Warning(std::string(bonus) + ": no player to give the bonus to");
  return c;
}
}  // namespace

void InvisibleBonusUI::Apply() {
  if (Collector* c = PlayerCollector("InvisibleBonusUI")) {
    c->AddResource(CollectibleResource(CollectibleType::Invisible, 1, -1, 1));
    c->AddResource(CollectibleResource(CollectibleType::ReduceDetectRange, UNLIMITED_RANGE, -1, 1));
  }
  Hide();
}

void StealthUI::Apply() {
  if (Collector* c = PlayerCollector("StealthUI")) c->AddResource(CollectibleResource(CollectibleType::Stealth, 1, -1, 1));
  Hide();
}

void WeaponBonusUI::OnStart() {
  Character* p = Player();
  // Without a player the button is still shown; Apply checks for one again.
  if (p && p->GetRole() == Role::Monster)
    Hide();
  else
    Show();
}

void WeaponBonusUI::Apply() {
  // Hidden first, so the early return below leaves no button behind.
  Hide();
  Character* p = Player();
  if (!p) {
    engine::Log::Warning("WeaponBonusUI: no player to arm");
    return;
  }
  // The upper bound is excluded, so the index runs from 0 to size - 1, and the list must not be
  // empty.
  Role role = randomRoles[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(randomRoles.size())))];
  // The role is set even when there is no skin changer to swap the weapon.
  if (p->skinChanger) p->skinChanger->ChangeWeapon(role);
  p->SetRole(role);
}

}  // namespace game
