/*
 * Picks a weapon class from a character's role and publishes that choice through the static
 * Weapon::factory hook. Registration also ties the component names used in content to their
 * classes, so it has to run before either is relied on.
 */
#include "game/weapons/weapons_registration.h"

#include <exception>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/characters/character.h"
#include "game/weapons/cone_fov_weapon.h"
#include "game/weapons/indicator.h"
#include "game/weapons/rectangle_fov_weapon.h"
#include "game/weapons/weapon_factory.h"
#include "game/weapons/weapon_user.h"

namespace game {

// A null character gives a null weapon. An exception from a constructor or from LoadParameter ends
// in the catch below, where unwinding has already freed the half-built weapon.
std::unique_ptr<Weapon> MakeWeapon(Character* character) {
  if (!character) return nullptr;
  try {
    switch (character->GetRole()) {
      case Role::Hunter:
        // Unlike the other branches, this one does not call LoadParameter.
        return std::make_unique<RectangleFOVWeapon>(character);
      case Role::Sword: {
        auto w = std::make_unique<SwordWeapon>(character);
        w->LoadParameter();
        return w;
      }
      case Role::Monster: {
        auto w = std::make_unique<ZombieWeapon>(character);
        w->LoadParameter();
        return w;
      }
      case Role::Bat: {
        auto w = std::make_unique<BatWeapon>(character);
        w->LoadParameter();
        return w;
      }
      // A role without its own case gets the cone weapon.
      default: {
        auto w = std::make_unique<ConeFOVWeapon>(character);
        w->LoadParameter();
        return w;
      }
    }
  } catch (const std::exception& e) {
    // Wrong authoring: the character goes unarmed and the log says why.
    engine::Log::Error(e.what());
    return nullptr;
  }
}

void RegisterWeaponsContent() {
  Weapon::factory = MakeWeapon;
  engine::ComponentRegistry::Register<WeaponUser>("WeaponUser");
  engine::ComponentRegistry::Register<BowWeaponUser>("BowWeaponUser");
  engine::ComponentRegistry::Register<HammerWeaponUser>("HammerWeaponUser");
  engine::ComponentRegistry::Register<Indicator>("Indicator");
}

}  // namespace game
