#include "game/game/content_registration.h"

#include "engine/content/content.h"
#include "engine/nav/nav_mesh_source.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/game/game_manager.h"
#include "game/game/level_difficulty.h"
#include "game/game/level_manager.h"
#include "game/game/role_data.h"
#include "game/game/template_storage.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/services/loading_start_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_controller.h"

namespace game {

void RegisterGameContent() {
  using engine::AssetRegistry;
  using engine::ComponentRegistry;
  ComponentRegistry::Register<engine::NavMeshSource>("NavMeshSource", [](engine::NavMeshSource& s, engine::ContentReader& r) {
    r("center", s.center);
    r("size", s.size);
    r("walkable", s.walkable);
  });
  ComponentRegistry::Register<LoadingStartManager>("LoadingStartManager");
  ComponentRegistry::Register<GameManager>("GameManager");
  ComponentRegistry::Register<PlayerDataManager>("PlayerDataManager");
  ComponentRegistry::Register<TemplateStorage>("TemplateStorage");
  ComponentRegistry::Register<UiController>("UiController");
  ComponentRegistry::Register<CameraController>("CameraController");
  ComponentRegistry::Register<SoundManager>("SoundManager");
  ComponentRegistry::Register<AdManager>("AdManager");
  ComponentRegistry::Register<LevelManager>("LevelManager");
  ComponentRegistry::Register<Character>("Character");
  ComponentRegistry::Register<Collectible>("Collectible");
  AssetRegistry::Register<RoleData>("RoleData");
  AssetRegistry::Register<LevelDifficulty>("LevelDifficulty");
  AssetRegistry::Register<CollectibleParameter>("CollectibleParameter");
}

}  // namespace game
