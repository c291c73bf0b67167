/*
 * Ties the level objects' component classes, plus the engine types they rely on, to the names that
 * content uses for them. It must run before content naming these types is read.
 */
#include "game/level_objects/level_objects_registration.h"

#include "engine/content/content.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/render/render_settings.h"
#include "game/level_objects/ambusher.h"
#include "game/level_objects/breakable_object.h"
#include "game/level_objects/fire.h"
#include "game/level_objects/portal_opener.h"
#include "game/level_objects/puddle.h"
#include "game/level_objects/stealth_box.h"
#include "game/level_objects/teaser.h"
#include "game/level_objects/teleportation_hole.h"

namespace game {

void RegisterLevelObjectsContent() {
  using engine::ComponentRegistry;
  // The strings are the keys content is matched by, so renaming a class must leave its string
  // alone unless the content changes too.
  ComponentRegistry::Register<StealthBox>("StealthBox");
  ComponentRegistry::Register<BreakableObject>("BreakableObject");
  ComponentRegistry::Register<TeleportationHole>("TeleportationHole");
  ComponentRegistry::Register<Puddle>("Puddle");
  ComponentRegistry::Register<PortalOpener>("PortalOpener");
  ComponentRegistry::Register<Fire>("Fire");
  ComponentRegistry::Register<Ambusher>("Ambusher");
  ComponentRegistry::Register<Teaser>("Teaser");
  // Registered only if the name is still free, so an earlier registration stands.
  if (!engine::AssetRegistry::Find("RenderSettingsAsset"))
    engine::AssetRegistry::Register<engine::RenderSettingsAsset>("RenderSettingsAsset");
  // The obstacle's readable fields are listed here, each under its content key.
  ComponentRegistry::Register<engine::NavMeshObstacle>(
      "NavMeshObstacle", [](engine::NavMeshObstacle& o, engine::ContentReader& r) {
        r("center", o.center);
        r("size", o.size);
        r("carving", o.carving);
        // Content states the shape as a yes or no. The flag starts from the current shape, so a
        // reader that leaves it untouched changes nothing, while false selects the capsule.
        bool box = o.shape == engine::NavMeshObstacleShape::Box;
        r("box", box);
        o.shape = box ? engine::NavMeshObstacleShape::Box : engine::NavMeshObstacleShape::Capsule;
        r("radius", o.radius);
        r("height", o.height);
        r("carvingMoveThreshold", o.carvingMoveThreshold);
        r("carvingTimeToStationary", o.carvingTimeToStationary);
        r("carvingLead", o.carvingLead);
      });
}

}  // namespace game
