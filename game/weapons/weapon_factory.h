#pragma once
// Picks the weapon logic of a character's current role.
#include <memory>

#include "game/characters/character_parts.h"

namespace game {

/// Sword → SwordWeapon, Hunter → RectangleFOVWeapon, Monster → ZombieWeapon, Bat → BatWeapon,
/// any other → ConeFOVWeapon. A role whose record is wrong logs the error and gets none.
std::unique_ptr<Weapon> MakeWeapon(Character* character);

}  // namespace game
