#pragma once
namespace game {
/// Installs the weapon factory and registers the weapon model components with content.
void RegisterWeaponsContent();
}  // namespace game
