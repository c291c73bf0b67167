/*
 * Defines the static hooks, which start empty; calling an empty std::function throws
 * std::bad_function_call.
 */
#include "game/characters/character_parts.h"

namespace game {

std::function<std::unique_ptr<Weapon>(Character*)> Weapon::factory;
std::function<void(std::vector<engine::Transform*>&)> WeaponPickers::list;
std::function<void(Role, engine::GameObject*, engine::Vector3)> WeaponPickers::spawn;

}  // namespace game
