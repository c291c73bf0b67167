/*
 * Dresses a character: skin textures, hat, hand weapon, skill and the zombie look. Callers can
 * enter at Init, SetZombie or any Change method, because those that need the model's renderers and
 * anchors call FindParts first. Skins and the zombie look meet in each renderer's property block:
 * ChangeSkin writes a human and a zombie texture, and the cut methods write the world height that
 * divides them. Init(true) also makes this changer the player's, and from then on the equip hook
 * passes equipment changes to it. The catalogue of skins builds its textures on demand, and
 * DataTextureSkin::Current finds it.
 */
#include "game/characters/skin_changer.h"

#include <string_view>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/foundation/preset_positioner.h"
#include "game/game/game_manager.h"
#include "game/game/role_data.h"
#include "game/game/template_storage.h"
#include "game/player_data/player_data_manager.h"

namespace game {

// Not owned. Init(true) sets it; Init(false) or OnDestroy on the same changer clears it.
SkinChanger* SkinChanger::playerChanger_ = nullptr;

namespace {
// The registries are function-local statics, so this is safe during static initialisation.
[[maybe_unused]] const bool componentsRegistered = [] {
  RegisterSkinsComponents();
  return true;
}();
}  // namespace

namespace {

// Only the colour channels are scaled; alpha stays, so a translucent colour keeps its opacity.
engine::Color Darker(engine::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Soft noise between a colour and a darker shade reads as cloth or skin at this size.
std::shared_ptr<engine::Texture2D> MakeLookTexture(engine::Color c, uint32_t seed) {
  auto t = engine::Texture2D::Noise(c, Darker(c, 0.82f), 32, 4, seed);
  t->filterMode = engine::FilterMode::Bilinear;
  return t;
}

// substr shortens the length to what is there, so a name shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

const RoleData* DataOf(Role role) {
  GameManager* gm = GameManager::Instance;
  // A negative role becomes a huge unsigned index here, so the one bounds check below covers both
  // ends.
  auto index = static_cast<size_t>(role);
  return gm && index < gm->roleDatas.size() ? gm->roleDatas[index] : nullptr;
}

// The role records are the one list of a role's weapon models: the hand and the pickers on
// the ground draw from the same list.
std::vector<const engine::Prefab*> WeaponsOf(Role role) {
  if (const RoleData* data = DataOf(role)) return data->weapons;
  return {};
}

}  // namespace

std::string SkinName(Skin s) {
  switch (s) {
    case Skin::Skin0: return "Skin0";
    case Skin::Skin1: return "Skin1";
    case Skin::Skin2: return "Skin2";
    case Skin::Skin3: return "Skin3";
  }
  // ChangeSkin casts any catalogue index to Skin, so values without a name do occur: id 7 gives
  // "7".
  return std::to_string(static_cast<int>(s));
}

const std::vector<SkinTexture>& DataTextureSkin::skinTextures() {
  // The textures are rebuilt only when their number differs from the number of skins. A rebuild
  // invalidates references taken from an earlier call.
  if (textures_.size() != skins.size()) {
    textures_.clear();
    // Every texture gets its own seed, six per skin: skin 0 uses 11 to 16 and skin 1 starts at 17.
    // The same catalogue order therefore repeats the same seeds.
    uint32_t seed = 11;
    for (const SkinEntry& e : skins) {
      SkinTexture t;
      for (int p = 0; p < 3; ++p) {
        t.studentParts[static_cast<size_t>(p)] = MakeLookTexture(e.human.Of(static_cast<SkinPart>(p)), seed++);
        t.zombieParts[static_cast<size_t>(p)] = MakeLookTexture(e.zombie.Of(static_cast<SkinPart>(p)), seed++);
      }
      textures_.push_back(std::move(t));
    }
  }
  return textures_;
}

DataTextureSkin* DataTextureSkin::Current() {
  if (GameManager* gm = GameManager::Instance; gm && gm->playerDataManager && gm->playerDataManager->dataTexture)
    return gm->playerDataManager->dataTexture;
  // The database keeps its assets; a lookup per dress-up is cheap.
  auto* db = engine::ContentDatabase::Current();
  return db ? db->GetAsset<DataTextureSkin>("skins") : nullptr;
}

void SkinChanger::Awake() {
  FindParts();
  if (Owner()) BlockMaterial();
}

void SkinChanger::OnDestroy() {
  // The equip hook calls through this pointer, so it must not outlive the changer. Another
  // character's changer leaves it alone.
  if (playerChanger_ == this) playerChanger_ = nullptr;
}

Character* SkinChanger::Owner() const { return character ? character : GetComponentInParent<Character>(); }

engine::MaterialPropertyBlock& SkinChanger::BlockMaterial() {
  // One block serves all renderers as scratch space. Fill it with GetPropertyBlock before each
  // write, or values from the previous renderer are carried over.
  if (!blockMaterial) blockMaterial = std::make_unique<engine::MaterialPropertyBlock>();
  return *blockMaterial;
}

// Runs its search once, on the first call. Each step fills only what content left empty, so
// assigned fields win, and meshes added to the model later are not picked up.
void SkinChanger::FindParts() {
  if (partsFound_) return;
  partsFound_ = true;
  if (!character) character = GetComponentInParent<Character>();
  engine::Transform* self = transform();
  if (bodyRenderers.empty()) {
    for (auto* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
      if (r->shaderName == "CutOff") bodyRenderers.push_back(r);
  }
  // Figures without skins still put their body meshes on the role's layer.
  if (bodyRenderers.empty() && !wearsSkins) {
    for (auto* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      const std::string& n = r->gameObject()->name;
      // The name must be longer than the suffix: "BodyMesh" matches, a bare "Mesh" does not.
      if (n.size() > 4 && n.compare(n.size() - 4, 4, "Mesh") == 0) bodyRenderers.push_back(r);
    }
  }
  // Parts are matched to renderers by index, so a list of another length is thrown away and
  // derived again.
  if (bodyParts.size() != bodyRenderers.size()) {
    bodyParts.clear();
    for (auto* r : bodyRenderers) {
      SkinPart part = SkinPart::Body;
      // Climbs from the renderer towards this object and stops at the first name that matches, so
      // the nearest ancestor decides. A mesh under "ArmL/HandL" becomes Limbs at "HandL". With no
      // match, or a null renderer, the part stays Body.
      for (engine::Transform* t = r ? r->transform() : nullptr; t && t != self; t = t->parent()) {
        const std::string& n = t->gameObject()->name;
        if (StartsWith(n, "Head")) part = SkinPart::Head;
        else if (StartsWith(n, "Arm") || StartsWith(n, "Leg") || StartsWith(n, "Hand")) part = SkinPart::Limbs;
        else continue;
        break;
      }
      bodyParts.push_back(static_cast<int>(part));
    }
  }
  if (!hatParentPosition) hatParentPosition = self->Find("Head/HatAnchor");
  if (!defaultHat) {
    if (engine::Transform* t = self->Find("Head/DefaultHat")) defaultHat = t->gameObject();
  }
  if (roleWeaponParent.empty()) {
    // All four armed roles share the one hand unless content lists separate anchors.
    if (engine::Transform* hand = self->Find("ArmR/HandR")) roleWeaponParent.assign(4, hand);
  }
}

void SkinChanger::Init(bool isMine) {
  FindParts();
  Character* owner = Owner();
  // The role sets the cut and the layer first; hat and skin follow and leave the cut height as it
  // is.
  SetZombie(owner && owner->GetRole() == Role::Monster);
  if (isMine) {
    playerChanger_ = this;
    // Installed only when nobody has set a handler, so an existing one is kept.
    if (!PlayerDataManager::onEquipChanged) InstallEquipHook();
    InitHat();
    InitSkin();
    return;
  }
  // A changer that was the player's and is now dressed as someone else stops receiving equipment
  // changes.
  if (playerChanger_ == this) playerChanger_ = nullptr;
  DataTextureSkin* data = DataTextureSkin::Current();
  GameManager* gm = GameManager::Instance;
  PlayerDataManager* pdm = gm ? gm->playerDataManager : nullptr;
  int count = data ? data->Count() : 0;
  int id = 0;
  // Without player data the skin is a plain random index; with no catalogue the id stays 0.
  if (pdm && count > 0) id = pdm->GetIdSkinOtherPlayer(count);
  else if (count > 0) id = engine::Random::Range(0, count);
  ChangeSkin(id);
  const TemplateStorage* storage = TemplateStorage::Instance;
  size_t hats = storage ? storage->Hats.size() : 0;
  // Integer Range leaves out its upper bound, so Range(0, 2) gives 0 or 1 and about half the
  // characters keep the model's own hat. An empty hat list always does.
  if (engine::Random::Range(0, 2) == 0 || hats == 0) ChangeHat(-1);
  else ChangeHat(engine::Random::Range(0, static_cast<int>(hats)));
}

float SkinChanger::BaseHeight() const {
  Character* owner = Owner();
  // The owner's position counts as the feet; without an owner this object's own height stands in.
  return owner ? owner->transform()->position().y : transform()->position().y;
}

void SkinChanger::ApplyCut() {
  cutBase_ = BaseHeight();
  cutPlaced_ = true;
  for (auto* r : bodyRenderers) {
    if (!r) continue;
    // Reading the renderer's block first keeps the textures ChangeSkin put there; only the cut
    // height is replaced.
    r->GetPropertyBlock(BlockMaterial());
    // The shader compares world heights, so the feet are added: a cut of 3 on a character standing
    // at height 2 is sent as 5.
    blockMaterial->SetFloat(CUT_OFF_HEIGHT, cutBase_ + cutHeight_);
    r->SetPropertyBlock(*blockMaterial);
  }
}

// The cut is a world height: keep it on the body when the owner climbs or falls.
void SkinChanger::LateUpdate() {
  // Does nothing until a cut has been placed. The 0.02 tolerance saves rewriting every block for
  // tiny movements.
  if (cutPlaced_ && std::abs(BaseHeight() - cutBase_) > 0.02f) ApplyCut();
}

void SkinChanger::SetRendererZombieValue(engine::MeshRenderer* renderer, float percentage) {
  if (!renderer) return;
  // The height is stored for the whole changer, so the next ApplyCut puts it on all body renderers
  // and not just this one.
  cutHeight_ = static_cast<float>(minCutOutHeight) +
               static_cast<float>(maxCutOutHeight - minCutOutHeight) * percentage;
  cutBase_ = BaseHeight();
  cutPlaced_ = true;
  renderer->GetPropertyBlock(BlockMaterial());
  blockMaterial->SetFloat(CUT_OFF_HEIGHT, cutBase_ + cutHeight_);
  renderer->SetPropertyBlock(*blockMaterial);
}

void SkinChanger::SetRendererZombieValue(float percentage) {
  FindParts();
  // Linear between the limits: with the defaults -100 and 3, a percentage of 0.5 gives -100 + 103
  // × 0.5 = -48.5. It must be stored before ApplyCut, which reads it.
  cutHeight_ = static_cast<float>(minCutOutHeight) +
               static_cast<float>(maxCutOutHeight - minCutOutHeight) * percentage;
  ApplyCut();
}

void SkinChanger::SetZombie(bool isZombie) {
  FindParts();
  float p = static_cast<float>(isZombie ? maxCutOutHeight : minCutOutHeight);
  SetRendererZombieValue(p);
  Character* owner = Owner();
  // The layer follows the owner's role and not isZombie, so set the role before calling this.
  // Without an owner the body goes on HumanLayer.
  int layer = owner && owner->GetRole() == Role::Monster ? ZombieLayer : HumanLayer;
  for (auto* r : bodyRenderers)
    if (r) r->gameObject()->layer = layer;
}

engine::Routine SkinChanger::Sweep(float duration, float delay) {
  float elapsed = 0;
  co_await engine::WaitForSeconds{delay};
  // With the default limits the cut reaches the feet at 100/103, about 0.97 of the duration, so
  // the visible change falls in the last moments. The final step lands on or just past 1, which
  // completes the look.
  while (duration > elapsed) {
    elapsed += engine::Time::deltaTime();
    SetRendererZombieValue(elapsed / duration);
    co_await engine::NextFrame{};
  }
}

void SkinChanger::TransformToZombie(float duration, float delay) {
  FindParts();
  // On the owner, so that Die and Revive stopping its routines stop the sweep too.
  Character* owner = Owner();
  if (owner) owner->StartRoutine(Sweep(duration, delay));
  else StartRoutine(Sweep(duration, delay));
}

void SkinChanger::InitSkill() {
  Character* owner = Owner();
  if (!owner) return;
  const RoleData* data = owner->DataRole();
  // The owner's own record comes first; the shared role table is the fallback.
  if (!data) data = DataOf(owner->GetRole());
  // Without a skill to choose, Skill and the animator value keep what they had.
  if (!data || data->skill.empty()) return;
  Skill = data->skill[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(data->skill.size())))];
  owner->Animator().SetInteger("Skill", static_cast<int>(Skill));
}

void SkinChanger::ChangeWeapon(Role role) {
  std::vector<const engine::Prefab*> weapons = WeaponsOf(role);
  if (weapons.empty()) {
    // Passing null still takes away the weapon held. The cast names the overload that takes a
    // model.
    ChangeWeapon(static_cast<const engine::Prefab*>(nullptr), role);
    return;
  }
  ChangeWeapon(weapons[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(weapons.size())))], role);
}

void SkinChanger::ChangeWeapon(int weaponIndex, Role role) {
  std::vector<const engine::Prefab*> weapons = WeaponsOf(role);
  // With three models, 0 to 2 are valid; -1 and 3 go to the random pick, which leaves the hand
  // empty if the role has no models.
  if (weaponIndex < 0 || static_cast<size_t>(weaponIndex) >= weapons.size()) {
    engine::Log::Error("Weapon index is invalid: " + std::to_string(weaponIndex));
    ChangeWeapon(role);
    return;
  }
  ChangeWeapon(weapons[static_cast<size_t>(weaponIndex)], role);
}

void SkinChanger::ChangeWeapon(const engine::Prefab* weaponUser, Role role) {
  FindParts();
  if (weapon) {
    weapon->SetActive(false);  // Destroy waits for the frame end; don't show two weapons meanwhile
    engine::Object::Destroy(weapon);
    weapon = nullptr;
  }
  // The old weapon is already gone at this point, so changing to Human or passing null empties the
  // hand. WeaponChanged is not raised for that.
  if (role == Role::Human || !weaponUser) return;
  // Human has no anchor, so the list is shifted by one: role value 1 uses entry 0 and value 4 uses
  // entry 3.
  auto slot = static_cast<size_t>(role) - 1;
  engine::Transform* parent = slot < roleWeaponParent.size() ? roleWeaponParent[slot] : nullptr;
  if (!parent) {
    engine::Log::Warning("SkinChanger: no weapon anchor for role " + std::to_string(static_cast<int>(role)) +
                         " on " + gameObject()->name);
    parent = transform();
  }
  weapon = engine::Instantiate(weaponUser, parent);
  if (!weapon) return;
  if (auto* preset = weapon->GetComponent<PresetPositioner>()) {
    // canSet has to be true before OnEnable is called by hand, so that this call already sees it.
    preset->canSet = true;
    preset->OnEnable();
  }
  // Raised last, so listeners receive a model that is attached and has had its preset step.
  WeaponChanged.Invoke(this, weapon);
}

void SkinChanger::ChangeSkin(int id) {
  FindParts();
  if (!wearsSkins) {
    // Only the id is kept, so GetSkin still answers for figures that never show it.
    skin = static_cast<Skin>(id);
    return;
  }
  DataTextureSkin* data = DataTextureSkin::Current();
  if (!data || data->Count() == 0) {
    engine::Log::Warning("SkinChanger.ChangeSkin: there is no skin catalogue; skin " + std::to_string(id) + " not shown");
    // The id is stored unchecked; ResetAll can apply it again once a catalogue exists.
    skin = static_cast<Skin>(id);
    return;
  }
  // An edited or stale save may name a skin the catalogue no longer has.
  if (id < 0 || id >= data->Count()) {
    engine::Log::Warning("SkinChanger.ChangeSkin: skin id " + std::to_string(id) + " is outside 0.." +
                         std::to_string(data->Count() - 1) + "; wearing the default skin");
    // Only the worn id changes here, not the saved one. With four skins, id 4 is reported as
    // outside 0..3 and skin 0 is worn.
    id = 0;
  }
  skin = static_cast<Skin>(id);
  const SkinTexture& tex = data->skinTextures()[static_cast<size_t>(id)];
  for (size_t i = 0; i < bodyRenderers.size(); ++i) {
    engine::MeshRenderer* r = bodyRenderers[i];
    if (!r) continue;
    // A missing or out-of-range part falls back to 0, the body texture, which keeps the array
    // index valid.
    auto part = static_cast<size_t>(i < bodyParts.size() && bodyParts[i] >= 0 && bodyParts[i] < 3 ? bodyParts[i] : 0);
    // Starts from the renderer's present block so that the cut height survives a change of skin.
    r->GetPropertyBlock(BlockMaterial());
    blockMaterial->SetTexture(MAIN_TEX, tex.studentParts[part]);
    blockMaterial->SetTexture(SUB_TEX, tex.zombieParts[part]);
    r->SetPropertyBlock(*blockMaterial);
  }
}

void SkinChanger::ChangeSkin(TypeEquipment type, int id) {
  if (type == TypeEquipment::SKIN) ChangeSkin(id);
  else if (type == TypeEquipment::HAT) ChangeHat(id);
}

void SkinChanger::ChangeHat(int id) {
  FindParts();
  if (hatObject_) {
    hatObject_->SetActive(false);
    engine::Object::Destroy(hatObject_);
  }
  // Both pointers are cleared before any return below, so neither refers to the hat being
  // destroyed.
  hatObject_ = nullptr;
  meshHat = nullptr;
  if (!hatParentPosition) return;
  const TemplateStorage* storage = TemplateStorage::Instance;
  size_t count = storage ? storage->Hats.size() : 0;
  // The order of the tests matters: count is 0 without a storage, so storage is read only when it
  // exists and id is in range. An empty list entry is treated like an unknown id.
  if (id >= 0 && (static_cast<size_t>(id) >= count || !storage->Hats[static_cast<size_t>(id)])) {
    engine::Log::Warning("SkinChanger.ChangeHat: hat id " + std::to_string(id) + " is not in the hat list (" +
                         std::to_string(count) + " hats); showing the default hat");
    id = -1;
  }
  if (id >= 0) {
    // The model's own hat is hidden, not destroyed, so that id -1 can bring it back.
    if (defaultHat) defaultHat->SetActive(false);
    engine::GameObject* go = engine::Instantiate(storage->Hats[static_cast<size_t>(id)], hatParentPosition);
    meshHat = go ? go->GetComponentInChildren<engine::MeshRenderer>(true) : nullptr;
    hatObject_ = go;
  } else if (defaultHat) {
    defaultHat->SetActive(true);
  }
}

void SkinChanger::InitHat() { ChangeHat(PlayerDataManager::GetIdEquipSkin(TypeEquipment::HAT)); }

void SkinChanger::InitSkin() {
  int id = PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN);
  // -1 means that no skin is equipped. Skin 0 is written back so that the stored choice agrees
  // with what is worn.
  if (id == -1) {
    id = 0;
    PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, 0);
  }
  ChangeSkin(id);
}

void SkinChanger::DisableAllWeapon() {
  // The model is hidden but still held, so the next ChangeWeapon finds and destroys it.
  if (weapon) weapon->SetActive(false);
}

void SkinChanger::ResetAll() {
  // The player is dressed again from the equipped ids; other characters have only the id and hat
  // they wear, so those are reapplied.
  if (playerChanger_ == this) {
    InitHat();
    InitSkin();
    return;
  }
  ChangeSkin(static_cast<int>(skin));
  if (hatObject_ && hatParentPosition) hatObject_->transform()->SetParent(hatParentPosition, false);
}

void SkinChanger::InstallEquipHook() {
  // The handler captures nothing and looks up playerChanger_ at each call, so one installation
  // serves every later player character. This assignment replaces any handler already set.
  PlayerDataManager::onEquipChanged = [](TypeEquipment type, int id) {
    SkinChanger* changer = playerChanger_;
    // Equipment can change while no player character exists; Init(true) reads the equipped ids
    // later.
    if (!changer) return;
    switch (type) {
      case TypeEquipment::HAT: changer->ChangeHat(id); break;
      case TypeEquipment::SKIN: changer->ChangeSkin(id); break;
      case TypeEquipment::PET:
        // The pet belongs to the character, not to its look, so the change is handed on to the
        // owner.
        if (Character* owner = changer->Owner()) owner->InitPet(id);
        break;
      default: break;
    }
  };
}

}  // namespace game
