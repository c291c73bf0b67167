/*
 * Makes the pick-up classes known to the content loader by name, components in one registry and
 * the parameter asset in another.
 */
#include "game/collectibles/collectibles_registration.h"

#include "engine/content/content.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/collectibles/collectible_spawners.h"

namespace game {

void RegisterCollectiblesContent() {
  using engine::AssetRegistry;
  using engine::ComponentRegistry;
  // The string is the name a class is registered under, so changing one also affects content that
  // uses it.
  ComponentRegistry::Register<Collectible>("Collectible");
  ComponentRegistry::Register<PanicCollectible>("PanicCollectible");
  // CollectibleSpawnerBase and FixedPointSpawner are absent because both have pure virtual methods
  // and cannot be created.
  ComponentRegistry::Register<CircleSpawner>("CircleSpawner");
  ComponentRegistry::Register<RectangleSpawner>("RectangleSpawner");
  ComponentRegistry::Register<CircleOutlineSpawner>("CircleOutlineSpawner");
  ComponentRegistry::Register<LineSpawner>("LineSpawner");
  ComponentRegistry::Register<DirectSpawner>("DirectSpawner");
  ComponentRegistry::Register<CollectibleSpawnerManager>("CollectibleSpawnerManager");
  AssetRegistry::Register<CollectibleParameter>("CollectibleParameter");
}

}  // namespace game
