/*
 * Makes the skin, pet and zombie-disabler types known to content by name, and connects equipment
 * changes to the player's changer.
 */
#include "engine/content/content.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/pet_controller.h"
#include "game/characters/skin_changer.h"
#include "game/characters/zombie_disabler.h"

namespace game {

void RegisterSkinsComponents() {
  using engine::AssetRegistry;
  using engine::ComponentRegistry;
  // Each name is looked up first because this runs more than once, at static initialisation and
  // again from RegisterSkinsContent; a name already registered keeps its entry.
  if (!ComponentRegistry::Find("SkinChanger")) ComponentRegistry::Register<SkinChanger>("SkinChanger");
  if (!ComponentRegistry::Find("PetController")) ComponentRegistry::Register<PetController>("PetController");
  if (!ComponentRegistry::Find("ZombieDisabler")) ComponentRegistry::Register<ZombieDisabler>("ZombieDisabler");
  if (!AssetRegistry::Find("DataTextureSkin")) AssetRegistry::Register<DataTextureSkin>("DataTextureSkin");
}

void RegisterSkinsContent() {
  RegisterSkinsComponents();
  SkinChanger::InstallEquipHook();
}

}  // namespace game
