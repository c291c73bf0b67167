/*
 * Fills the engine's lookup tables so that content can refer to C++ types by name. It first
 * installs two hooks in the content database, one that resolves layer names and one that turns
 * .map text into scene JSON. Then it binds component names to their types, with a reader lambda
 * where the members to load are spelled out here, and leaves larger groups to the registration
 * functions of other modules. Data assets go last, into a registry of their own. The strings are
 * the names that content uses, so changing one cuts off content that still has the old name.
 */
#include "game/game/content_registration.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/content.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/characters/animator_controllers.h"
#include "game/characters/character_parts.h"
#include "game/characters/figure_animator.h"
#include "game/characters/skin_changer.h"
#include "game/weapons/weapons_registration.h"
#include "game/weapons/weapon_picker_manager.h"
#include "game/characters/attack_animation_controller.h"
#include "game/characters/skill_anim_trigger.h"
#include "game/characters/character_registration.h"
#include "game/characters/health_registration.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "game/foundation/auto_destructor.h"
#include "game/foundation/preset_positioner.h"
#include "game/foundation/random_grass_bg.h"
#include "game/foundation/spinner.h"
#include "game/foundation/visual_modifiers.h"
#include "game/game/level_map.h"
#include "game/game/level_counter_strike_manager.h"
#include "game/game/level_tutorial_manager.h"
#include "game/game/level_marker.h"
#include "game/characters/camera_controller.h"
#include "game/house/house_registration.h"
#include "game/characters/character.h"
#include "game/collectibles/collectibles_registration.h"
#include "game/level_objects/level_objects_registration.h"
#include "game/game/game_manager.h"
#include "game/game/level_difficulty.h"
#include "game/game/level_manager.h"
#include "game/game/role_data.h"
#include "game/game/template_storage.h"
#include "game/player_data/data_lucky_wheel.h"
#include "game/player_data/data_notification.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/services/loading_start_manager.h"
#include "game/services/max_mediation_controller.h"
#include "game/services/game_service.h"
#include "game/services/notification_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_controller.h"

namespace game {

void RegisterGameContent() {
  // The lookup runs when the hook is called, not during registration, so the layers need not be
  // set up yet at this point.
  engine::ContentDatabase::layerResolver = [](const std::string& name) { return engine::LayerMask::NameToLayer(name); };
  // Converters are keyed by file extension. This one works in two steps, text to LevelMap and
  // LevelMap to scene JSON, so a map reaches the database in the form of a scene.
  engine::ContentDatabase::sceneConverters[".map"] = [](const std::string& path, const std::string& text,
                                                        engine::Json& out, std::string& errors) {
    LevelMap map;
    std::vector<LevelMapError> found;
    // A failed parse leaves the output JSON untouched and packs the list of problems, labelled
    // with the path, into the single error string.
    if (!LevelMapParser::Parse(text, map, found)) {
      errors = LevelMapParser::Format(path, found);
      return false;
    }
    out = LevelMapParser::ToScene(map);
    return true;
  };
  using engine::AssetRegistry;
  using engine::ComponentRegistry;
  // A reader lambda pairs a member name in content with the field it fills. A new field also needs
  // a line here before content can set it through this reader.
  ComponentRegistry::Register<engine::NavMeshSource>("NavMeshSource", [](engine::NavMeshSource& s, engine::ContentReader& r) {
    r("center", s.center);
    r("size", s.size);
    r("walkable", s.walkable);
  });
  ComponentRegistry::Register<engine::BoxCollider>("BoxCollider", [](engine::BoxCollider& b, engine::ContentReader& r) {
    // The collider is reached through getters and setters, so the values pass through locals. They
    // start from the current values, so a member that the reader leaves alone is written back
    // unchanged instead of being reset.
    engine::Vector3 center = b.center(), size = b.size();
    bool trigger = b.isTrigger();
    r("center", center);
    r("size", size);
    r("isTrigger", trigger);
    b.set_center(center);
    b.set_size(size);
    b.set_isTrigger(trigger);
  });
  // Types registered without a lambda leave the reading of their members to the registry's
  // default.
  ComponentRegistry::Register<LevelMarker>("LevelMarker");
  ComponentRegistry::Register<PerspectiveCamera>("PerspectiveCamera");
  ComponentRegistry::Register<engine::MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<AutoDestructor>("AutoDestructor");
  ComponentRegistry::Register<AutoDestructorFX>("AutoDestructorFX");
  ComponentRegistry::Register<AutoRandomValue>("AutoRandomValue");
  ComponentRegistry::Register<MaterialModifier>("MaterialModifier");
  ComponentRegistry::Register<MaterialValueModifier>("MaterialValueModifier");
  ComponentRegistry::Register<AutoScrollUV>("AutoScrollUV");
  ComponentRegistry::Register<Spinner>("Spinner");
  ComponentRegistry::Register<PresetPositioner>("PresetPositioner");
  ComponentRegistry::Register<RandomGrassBG>("RandomGrassBG");
  // The empty lambda takes no member from content, so this component keeps the values its C++
  // class starts with.
  ComponentRegistry::Register<AttackAnimationController>(
      "AttackAnimationController", [](AttackAnimationController&, engine::ContentReader&) {});
  ComponentRegistry::Register<SkillAnimTrigger>("SkillAnimTrigger", [](SkillAnimTrigger&, engine::ContentReader&) {});
  ComponentRegistry::Register<FigureAnimator>("FigureAnimator", [](FigureAnimator& f, engine::ContentReader& r) {
    r("swing", f.swing);
  });
  ComponentRegistry::Register<engine::Camera>("Camera");
  ComponentRegistry::Register<engine::Light>("Light");
  // Animators name their controller asset by its content path; each asset loads once.
  ComponentRegistry::Register<engine::Animator>("Animator", [](engine::Animator& a, engine::ContentReader& r) {
    std::string path;
    r("controller", path);
    // An animator without a controller path is valid: it keeps what it has and no error is
    // reported.
    if (path.empty()) return;
    std::string error;
    auto c = AnimatorControllers::Load(path, error);
    // A failed load is reported through the reader with the path and the loader's reason, and the
    // animator is left without the new controller, while registration of other components is
    // unaffected.
    if (!c) {
      r.Error("Animator.controller", "cannot load '" + path + "': " + error);
      return;
    }
    a.set_runtimeAnimatorController(c);
  });
  ComponentRegistry::Register<LoadingStartManager>("LoadingStartManager");
  ComponentRegistry::Register<GameManager>("GameManager");
  ComponentRegistry::Register<PlayerDataManager>("PlayerDataManager");
  ComponentRegistry::Register<TemplateStorage>("TemplateStorage");
  ComponentRegistry::Register<UiController>("UiController");
  ComponentRegistry::Register<CameraController>("CameraController");
  ComponentRegistry::Register<SoundManager>("SoundManager");
  ComponentRegistry::Register<AdManager>("AdManager");
  ComponentRegistry::Register<MaxMediationController>("MaxMediationController");
  ComponentRegistry::Register<GameService>("GameService");
  ComponentRegistry::Register<NotificationManager>("NotificationManager");
  ComponentRegistry::Register<LevelManager>("LevelManager");
  ComponentRegistry::Register<LevelTutorialManager>("LevelTutorialManager");
  ComponentRegistry::Register<LevelCounterStrikeManager>("LevelCounterStrikeManager");
  // These calls add the types that belong to other modules; a component added there needs no line
  // here.
  RegisterCharacterContent();
  RegisterHealthContent();
  RegisterSkinsContent();
  RegisterWeaponsContent();
  RegisterWeaponPickerContent();
  RegisterCollectiblesContent();
  RegisterLevelObjectsContent();
  RegisterHouseContent();
  // Data assets use AssetRegistry instead of ComponentRegistry, since they are loaded as
  // standalone data and not attached to an object.
  AssetRegistry::Register<RoleData>("RoleData");
  AssetRegistry::Register<LevelDifficulty>("LevelDifficulty");
  AssetRegistry::Register<DataTexture>("DataTexture");
  AssetRegistry::Register<DataShopSkin>("DataShopSkin");
  AssetRegistry::Register<DataLuckyWheel>("DataLuckyWheel");
  AssetRegistry::Register<DataRewardEndGame>("DataRewardEndGame");
  AssetRegistry::Register<DataNotification>("DataNotification");
}

}  // namespace game
