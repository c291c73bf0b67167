/*
 * Keeps a small 3D stage with a camera, a slowly turning figure and at most one visible pet. Build
 * makes it once and leaves it inactive, SetShown switches it, ShowPet adds pets on demand, and
 * Update animates it and matches the camera to the panel. The plain pointers to the stage's
 * objects are valid only while root_ still resolves, so they are used behind that check.
 */
#include "game/ui/shop_preview.h"

#include "engine/anim/animator.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/characters/pet_controller.h"
#include "game/characters/skin_changer.h"
#include "game/game/template_storage.h"

namespace game {

namespace {
const engine::Vector3 STAGE{0, ShopPreview::STAGE_DEPTH, 0};
// Added to the stage's position in world axes. The pet keeps this spot, since Update turns the
// figure alone and not their common root.
const engine::Vector3 PET_OFFSET{1.1f, 0, 0.4f};
}  // namespace

ShopPreview::~ShopPreview() {
  // The stage may already be gone with the rest of the game's objects when the screens are.
  if (engine::GameObject* root = root_.Get(); root && engine::Runtime::Current()) engine::Object::Destroy(root);
}

// Calling it again is harmless. A missing template or runtime returns false before anything is
// created, so a later call can still succeed.
bool ShopPreview::Build() {
  if (built()) return true;
  engine::ContentDatabase* db = engine::ContentDatabase::Current();
  const engine::Prefab* figure = db ? db->GetTemplate("preview_character") : nullptr;
  engine::Runtime* rt = engine::Runtime::Current();
  if (!figure || !rt) {
    if (db) engine::Log::Error("ShopCharacter: the template 'preview_character' is missing; the shop shows no preview");
    return false;
  }
  rt->BeginBuild();
  engine::GameObject* root = engine::GameObject::Create("ShopPreview");
  root_ = root;
  root->transform()->set_position(STAGE);
  auto* camGo = engine::GameObject::Create("ShopPreviewCamera", root->transform());
  camera_ = camGo->AddComponent<engine::Camera>();
  camera_->clearFlags = engine::CameraClearFlags::SolidColor;
  camera_->backgroundColor = {0.33f, 0.45f, 0.66f, 1};
  camera_->fieldOfView = 30;
  camera_->nearClipPlane = 0.1f;
  camera_->farClipPlane = 40;
  camera_->depth = 50;  // after the level's camera, over its picture
  // The sideways 0.45 lies between the figure at 0 and the pet at 1.1, so both fit the view.
  // Camera and target share it, so the view is not slanted sideways, only tilted slightly down.
  camGo->transform()->set_position(STAGE + engine::Vector3(0.45f, 1.55f, 6.2f));
  camGo->transform()->LookAt(STAGE + engine::Vector3(0.45f, 0.95f, 0));
  auto* pets = engine::GameObject::Create("Pets", root->transform());
  transPets = pets->transform();
  rt->EndBuild(root);
  // The shop lives for the whole game, whichever level scene was active when it first opened.
  engine::SceneManager::DontDestroyOnLoad(root);
  figure_ = engine::Instantiate(figure, STAGE, engine::Quaternion::Euler(0, angle_, 0), root->transform());
  if (figure_) skinChanger_ = figure_->GetComponentInChildren<SkinChanger>(true);
  if (!skinChanger_) engine::Log::Error("ShopCharacter: the template 'preview_character' has no SkinChanger");
  // Hidden until SetShown(true); Update returns early until then.
  root->SetActive(false);
  return true;
}

void ShopPreview::SetShown(bool shown) {
  if (engine::GameObject* root = root_.Get()) root->SetActive(shown);
}

// Pets are deactivated and kept in the map, so showing one again needs no new build.
void ShopPreview::HideAllPets() {
  currentPet_ = -1;
  if (!built()) return;
  for (auto& [id, pet] : dictObjPets)
    if (pet) pet->SetActive(false);
  currentPet_ = -1;
}

engine::GameObject* ShopPreview::PetObject(int id) const {
  if (!built()) return nullptr;
  auto it = dictObjPets.find(id);
  return it == dictObjPets.end() ? nullptr : it->second;
}

// Hides the old pet first, so a false return leaves none visible and currentPet_ at -1.
bool ShopPreview::ShowPet(int id) {
  HideAllPets();
  engine::GameObject* pet = PetObject(id);
  if (!pet) {
    const TemplateStorage* storage = TemplateStorage::Instance;
    // The id is the index into the stored templates: with 5 of them, 0 to 4 are valid. Negative
    // ids are ruled out before the cast to an unsigned type.
    if (!built() || !storage || id < 0 || static_cast<size_t>(id) >= storage->Pets.size()) return false;
    const engine::Prefab* prefab = storage->Pets[static_cast<size_t>(id)];
    engine::Runtime* rt = engine::Runtime::Current();
    if (!prefab || !rt) return false;
    // Built by hand so that the pet's walking parts are off before its first frame: on the
    // stage there is no navigation mesh to put an agent on, and no owner to follow.
    rt->BeginBuild();
    pet = prefab->Build(transPets);
    if (pet) {
      pet->sourcePrefab = prefab;
      pet->transform()->SetPositionAndRotation(STAGE + PET_OFFSET, engine::Quaternion::Euler(0, 200, 0));
      if (auto* agent = pet->GetComponent<engine::NavMeshAgent>()) agent->set_enabled(false);
      if (auto* controller = pet->GetComponent<PetController>()) controller->set_enabled(false);
    }
    rt->EndBuild(pet);
    if (!pet) return false;
    // Only a pet that was really built is remembered, so a failed attempt is made afresh next
    // time.
    dictObjPets[id] = pet;
  }
  pet->SetActive(true);
  currentPet_ = id;
  // The idle action cycle starts again for the pet now shown.
  idleClock_ = 0;
  nextAction_ = IDLE_ACTION_FIRST;
  return true;
}

void ShopPreview::Update(float dt, const engine::Widget* panel, int screenW, int screenH) {
  engine::GameObject* root = root_.Get();
  if (!root || !root->activeSelf()) return;
  angle_ += TURN_SPEED * dt;
  // At 35 degrees per second a turn takes about 10.3 seconds, so one subtraction is enough for any
  // ordinary frame time.
  if (angle_ >= 360) angle_ -= 360;
  if (figure_) figure_->transform()->set_rotation(engine::Quaternion::Euler(0, angle_, 0));
  idleClock_ += dt;
  if (currentPet_ >= 0 && idleClock_ >= nextAction_) {
    // Counted from the previous due time and not from the clock, so a late frame does not shift
    // the rhythm: actions come at 10, 15 and 20 seconds after the pet appeared.
    nextAction_ += IDLE_ACTION_EVERY;
    if (engine::GameObject* pet = PetObject(currentPet_))
      if (auto* a = pet->GetComponentInChildren<engine::Animator>()) a->SetTrigger("Action");
  }
  if (camera_ && panel && screenW > 0 && screenH > 0) {
    const engine::UiRect& r = panel->screenRect();  // pixels from the top-left
    // The viewport is in fractions from the bottom-left, hence the flipped y. A panel at (0, 100)
    // of 960 x 800 pixels on a 1920 x 1080 screen gives y = 180 / 1080 = 0.167, width 0.5 and
    // height 0.741.
    camera_->rect = {r.x / screenW, (screenH - (r.y + r.h)) / screenH, r.w / screenW, r.h / screenH};
    // A hidden or collapsed panel switches the camera off, so it does not draw into an area of no
    // size.
    camera_->set_enabled(panel->activeInHierarchy() && r.w > 1 && r.h > 1);
  }
}

}  // namespace game
