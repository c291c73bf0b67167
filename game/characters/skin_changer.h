#pragma once
// A character's look: the skin texture pair, the hat, the weapon model in the hand, the skill
// shown by the animator and the zombie look, which the "CutOff" shader reveals by a world
// height swept over the body.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/prefab.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/game/game_types.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine

namespace game {

class Character;

/// The body part a renderer belongs to; each skin colours the parts apart.
enum class SkinPart : int32_t { Body = 0, Head = 1, Limbs = 2 };

/// Colours of one look (human or zombie) of a skin.
struct SkinLook {
  engine::Color body = engine::Color::white();   ///< torso
  engine::Color head = engine::Color::white();   ///< head
  engine::Color limbs = engine::Color::white();  ///< arms and legs

  engine::Color Of(SkinPart p) const { return p == SkinPart::Head ? head : p == SkinPart::Limbs ? limbs : body; }
  template <class V>
  void Fields(V& v) {
    v("body", body);
    v("head", head);
    v("limbs", limbs);
  }
};

/// One skin of the catalogue as content describes it.
struct SkinEntry {
  std::string name;  ///< shop name
  SkinLook human;    ///< the living look
  SkinLook zombie;   ///< the same skin turned zombie

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("human", human);
    v("zombie", zombie);
  }
};

/// Generated textures of one skin: a human and a zombie texture per body part.
struct SkinTexture {
  std::array<std::shared_ptr<engine::Texture2D>, 3> studentParts;  ///< human look per SkinPart
  std::array<std::shared_ptr<engine::Texture2D>, 3> zombieParts;   ///< zombie look per SkinPart
  const std::shared_ptr<engine::Texture2D>& studentTexture() const { return studentParts[0]; }
  const std::shared_ptr<engine::Texture2D>& zombieTexture() const { return zombieParts[0]; }
};

/// The skin catalogue (content asset "skins"): skin id = index.
class DataTextureSkin {
 public:
  std::vector<SkinEntry> skins;  ///< content entries, indexed by skin id

  /// The textures of every skin, generated on first use.
  const std::vector<SkinTexture>& skinTextures();
  int Count() const { return static_cast<int>(skins.size()); }
  /// The catalogue in use: PlayerDataManager's when set, else the content asset "skins".
  static DataTextureSkin* Current();

  template <class V>
  void Fields(V& v) {
    v("skins", skins);
  }

 private:
  std::vector<SkinTexture> textures_;
};

/// Skin ids; named values exist for the first ids only.
enum class Skin : int32_t { Skin0 = 0, Skin1 = 1, Skin2 = 2, Skin3 = 3 };
std::string SkinName(Skin s);

class SkinChanger : public engine::Behaviour {
 public:
  static constexpr int ZombieLayer = 13;  ///< body layer while the owner is a Monster
  static constexpr int HumanLayer = 9;    ///< body layer otherwise
  /// Shader parameters. The engine's CutOff shader shows _MainTex above the cut height and
  /// _SubTex below it, so the human texture goes in _MainTex and the zombie one in _SubTex:
  /// the zombie look rises from the feet as the cut height goes up.
  static constexpr const char* CUT_OFF_HEIGHT = "_CutOffHeight";
  static constexpr const char* MAIN_TEX = "_MainTex";
  static constexpr const char* SUB_TEX = "_SubTex";

  /// Raised when a new weapon model is attached (changer, model).
  engine::Event<SkinChanger*, engine::GameObject*> WeaponChanged;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  /// Full dress-up: the zombie look by the owner's role, then the equipped hat and skin
  /// (isMine) or a random skin and a random or no hat.
  virtual void Init(bool isMine);
  /// The zombie look at once; the body goes on the layer of the owner's role.
  virtual void SetZombie(bool isZombie);
  /// Sweeps the zombie look over `duration` seconds after `delay` seconds (runs on the owner).
  virtual void TransformToZombie(float duration, float delay);
  /// Places the cut height at min + (max − min) × percentage on every body renderer.
  void SetRendererZombieValue(float percentage);
  void SetRendererZombieValue(engine::MeshRenderer* renderer, float percentage);
  /// A random skill of the owner's role, shown by the animator int "Skill".
  virtual void InitSkill();
  /// A random weapon model of the role.
  virtual void ChangeWeapon(Role role);
  /// Weapon model number `weaponIndex` of the role; a negative or too large index logs an
  /// error and falls back to a random one.
  void ChangeWeapon(int weaponIndex, Role role);
  /// Attaches the given weapon model; Human holds nothing.
  void ChangeWeapon(const engine::Prefab* weaponUser, Role role);
  /// An id outside the catalogue logs a warning and wears skin 0.
  void ChangeSkin(int id);
  /// SKIN and HAT dispatch to ChangeSkin / ChangeHat; other types are ignored.
  void ChangeSkin(TypeEquipment type, int id);
  /// Hat template `id`; −1 (or an id outside the list, with a warning) shows the model's own hat.
  void ChangeHat(int id);
  void InitHat();
  void InitSkin();
  void DisableAllWeapon();
  void ResetAll();

  Character* Owner() const;
  Skin GetSkin() const { return skin; }
  engine::GameObject* Weapon() const { return weapon; }
  engine::MaterialPropertyBlock& BlockMaterial();
  /// The cut height last placed, relative to the owner's feet.
  float CutOffHeight() const { return cutHeight_; }

  /// Installs PlayerDataManager::onEquipChanged so equipping re-dresses the player.
  static void InstallEquipHook();
  /// The changer of the player's character, or none.
  static SkinChanger* PlayerChanger() { return playerChanger_; }

  Character* character = nullptr;                   ///< the owner (found above when unset)
  engine::GameObject* defaultHat = nullptr;         ///< the model's own hat, or none ("DefaultHat")
  std::vector<engine::MeshRenderer*> bodyRenderers;  ///< skinned meshes (found by the CutOff shader when empty)
  std::vector<int> bodyParts;                       ///< SkinPart per body renderer (from the part names when empty)
  engine::Transform* hatParentPosition = nullptr;   ///< hat anchor; without it hats are not changed ("HatAnchor")
  std::vector<engine::Transform*> roleWeaponParent;  ///< hand per armed role: Sword, Hunter, Monster, Bat ("HandR")
  bool wearsSkins = true;  ///< false for figures with a look of their own (monsters): ids are kept, textures untouched
  int minCutOutHeight = -100;  ///< cut height at 0 %, metres above the feet
  int maxCutOutHeight = 3;     ///< cut height at 100 %, metres above the feet
  engine::MeshRenderer* meshHat = nullptr;  ///< the attached hat, or none
  Skin skin = Skin::Skin0;                  ///< skin id worn
  engine::GameObject* weapon = nullptr;     ///< the weapon model held, or none
  game::Skill Skill = game::Skill::NotSet;  ///< skill of the current role

  template <class V>
  void Fields(V& v) {
    v("character", character);
    v("defaultHat", defaultHat);
    v("bodyRenderers", bodyRenderers);
    v("bodyParts", bodyParts);
    v("hatParentPosition", hatParentPosition);
    v("roleWeaponParent", roleWeaponParent);
    v("wearsSkins", wearsSkins);
    v("minCutOutHeight", minCutOutHeight);
    v("maxCutOutHeight", maxCutOutHeight);
  }

 private:
  engine::Routine Sweep(float duration, float delay);
  void FindParts();
  float BaseHeight() const;
  void ApplyCut();

  std::unique_ptr<engine::MaterialPropertyBlock> blockMaterial;
  float cutHeight_ = 0;   ///< relative to the feet
  float cutBase_ = 0;     ///< feet height the cut was placed from
  bool cutPlaced_ = false;
  bool partsFound_ = false;
  engine::GameObject* hatObject_ = nullptr;  ///< root of the attached hat
  static SkinChanger* playerChanger_;
};

/// Registers the skin, pet and zombie-disabler components and the skin catalogue with content,
/// and installs the equip hook.
void RegisterSkinsContent();
/// The content part of RegisterSkinsContent; also runs at start-up so that templates naming
/// these components load in every program that links the game.
void RegisterSkinsComponents();

}  // namespace game
