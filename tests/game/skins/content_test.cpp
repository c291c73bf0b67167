// The shipped skin catalogue, hats, pets, weapon models and character templates, as built
// from the content folder.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "../game/game_fixture.h"
#include "engine/content/content.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/pet_controller.h"
#include "game/characters/skin_changer.h"
#include "game/foundation/preset_positioner.h"
#include "game/game/content_registration.h"
#include "game/game/role_data.h"

namespace game::testing {
namespace {

// Opens the real content folder anew for each test. The database is a member, so it outlives
// TearDown, and the objects built from its templates are cleaned up while those templates still
// exist.
class SkinsContentTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Both registrations come before Open, which reads the content folder.
    RegisterGameContent();
    RegisterSkinsContent();
    std::string error;
    ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
    MakeGameManager(10);
  }
  void TearDown() override {
    // Checked at the end so that a content error counted at any point fails the test, even if its
    // own assertions passed.
    EXPECT_EQ(db.errorCount, 0);
    // This callback is static and would otherwise stay set for the next test.
    PlayerDataManager::onEquipChanged = nullptr;
    GameFixture::TearDown();
  }
  engine::ContentDatabase db;
};

TEST_F(SkinsContentTest, TheCatalogueHasDistinctHumanAndZombieLooks) {
  auto* data = db.GetAsset<DataTextureSkin>("skins");
  ASSERT_NE(data, nullptr);
  ASSERT_GE(data->Count(), 6);
  // After GetAsset the catalogue is also the one Current() answers, without a separate call to
  // select it.
  EXPECT_EQ(DataTextureSkin::Current(), data);
  const auto& tex = data->skinTextures();
  // Textures and entries run in parallel, one texture set per skin. The ASSERT also protects the
  // tex[0] reads below.
  ASSERT_EQ(tex.size(), data->skins.size());
  for (const SkinEntry& e : data->skins) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(e.name.empty());
    // Only the green channel is compared, so a new skin needs human and zombie body colours that
    // differ in green; a difference in red or blue alone fails here.
    EXPECT_NE(e.human.body.g, e.zombie.body.g);
  }
  EXPECT_NE(tex[0].studentTexture(), nullptr);
  EXPECT_NE(tex[0].zombieTexture(), tex[0].studentTexture());
}

TEST_F(SkinsContentTest, EveryCharacterTemplateCarriesAChangerWithItsAnchors) {
  struct Case {
    const char* id;
    size_t bodies;
    bool skins;
  } cases[] = {{"character_human", 6, true}, {"monster_cyclops", 6, false}, {"monster_dragon", 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    engine::GameObject* go = engine::Instantiate(db.GetTemplate(c.id));
    ASSERT_NE(go, nullptr);
    auto* ch = go->GetComponent<Character>();
    ASSERT_NE(ch, nullptr);
    ASSERT_NE(ch->skinChanger, nullptr);
    SkinChanger* s = ch->skinChanger;
    // Init runs before the renderer list, the skin flag and the anchors are read.
    s->Init(false);
    EXPECT_EQ(s->bodyRenderers.size(), c.bodies);
    EXPECT_EQ(s->wearsSkins, c.skins);
    EXPECT_NE(s->hatParentPosition, nullptr);
    // All three templates have four weapon slots, but just slot 0 is required to be filled.
    ASSERT_EQ(s->roleWeaponParent.size(), 4u);
    EXPECT_NE(s->roleWeaponParent[0], nullptr);
    // The role change has to move the body renderers to the zombie layer while leaving the root's
    // layer and tag alone. ZombieDisabler, for one, looks for the "Player" tag on the root.
    ch->SetRole(Role::Monster);
    for (auto* r : s->bodyRenderers) EXPECT_EQ(r->gameObject()->layer, SkinChanger::ZombieLayer);
    EXPECT_EQ(go->layer, 9);  // the root keeps the character layer
    EXPECT_EQ(go->tag, "Player");
  }
}

TEST_F(SkinsContentTest, WeaponModelsHatsAndPetsBuild) {
  engine::GameObject* go = engine::Instantiate(db.GetTemplate("character_human"));
  SkinChanger* s = go->GetComponent<Character>()->skinChanger;
  for (const char* id : {"weapon_sword", "weapon_katana", "weapon_claymore", "weapon_laze_sword", "weapon_bat",
                         "weapon_bow", "weapon_zombie"}) {
    SCOPED_TRACE(id);
    const engine::Prefab* p = db.GetTemplate(id);
    ASSERT_NE(p, nullptr);
    // This overload takes the prefab directly, so every model can be tried under one role,
    // whatever the role records list.
    s->ChangeWeapon(p, Role::Sword);
    ASSERT_NE(s->weapon, nullptr);
    auto* preset = s->weapon->GetComponent<PresetPositioner>();
    ASSERT_NE(preset, nullptr);
    // The held model must take the rotation stored in its own PresetPositioner; the x angle stands
    // for the whole.
    EXPECT_NEAR(s->weapon->transform()->localEulerAngles().x, preset->presetRotation.x, 1e-3f);
    EXPECT_NE(s->weapon->GetComponentInChildren<engine::MeshRenderer>(), nullptr);
  }
  // Each armed role holds a model its shipped role record lists.
  for (const char* id : {"role_human", "role_sword", "role_hunter", "role_monster", "role_bat"})
    gm->roleDatas.push_back(db.GetAsset<RoleData>(id));
  // The overload without a prefab picks the model from the role records, so the game manager was
  // given them first. Role::Human is not among the armed roles tried here.
  for (Role role : {Role::Sword, Role::Hunter, Role::Monster, Role::Bat}) {
    s->ChangeWeapon(role);
    EXPECT_NE(s->weapon, nullptr) << static_cast<int>(role);
  }
  for (const char* id : {"hat_cap", "hat_top", "hat_party", "hat_crown", "hat_beanie", "hat_cowboy"}) {
    SCOPED_TRACE(id);
    engine::GameObject* hat = engine::Instantiate(db.GetTemplate(id));
    ASSERT_NE(hat, nullptr);
    EXPECT_NE(hat->GetComponentInChildren<engine::MeshRenderer>(), nullptr);
  }
}

TEST_F(SkinsContentTest, ThePetListHoldsEveryKindAtItsStoredNumber) {
  // Saves store the equipped pet as its number: the numbers are fixed.
  EXPECT_EQ(static_cast<int>(TypePet::CHICKEN), 0);
  EXPECT_EQ(static_cast<int>(TypePet::HORSE), 1);
  EXPECT_EQ(static_cast<int>(TypePet::MOUSE), 2);
  EXPECT_EQ(static_cast<int>(TypePet::PENGUIN), 3);
  EXPECT_EQ(static_cast<int>(TypePet::RABBIT), 4);
  EXPECT_EQ(static_cast<int>(TypePet::SHEEP), 5);
  nlohmann::json start;
  std::ifstream(std::string(HH_CONTENT_DIR) + "/scenes/start.json") >> start;
  // Searches all components of the start scene for the TemplateStorage and takes its pet list. If
  // there is none, the list stays empty and the size check stops the test before anything is
  // indexed.
  std::vector<std::string> pets;
  for (auto& o : start["objects"])
    for (auto& c : o["components"])
      if (c["type"] == "TemplateStorage") pets = c["fields"]["Pets"].get<std::vector<std::string>>();
  ASSERT_EQ(pets.size(), 6u);
  std::map<TypePet, float> height;
  for (int i = 0; i < 6; ++i) {
    auto kind = static_cast<TypePet>(i);
    std::string name(TypePetName(kind));
    // The parameter is unsigned char because tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    SCOPED_TRACE(name);
    // For i = 2 the kind is MOUSE, so pets[2] must be "pet_" followed by that kind's name in lower
    // case. Reordering the scene's list would give players a different pet from the one in their
    // save.
    EXPECT_EQ(pets[static_cast<size_t>(i)], "pet_" + name) << "the list is indexed by the pet's kind";
    engine::GameObject* pet = engine::Instantiate(db.GetTemplate(pets[static_cast<size_t>(i)]));
    ASSERT_NE(pet, nullptr);
    auto* pc = pet->GetComponent<PetController>();
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(pc->Animator(), nullptr);
    // The figure animator swings these: every pet has them under its model.
    engine::Transform* model = pet->transform()->Find("Model");
    ASSERT_NE(model, nullptr);
    for (const char* part : {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"}) EXPECT_NE(model->Find(part), nullptr) << part;
    auto meshes = pet->GetComponentsInChildren<engine::MeshRenderer>();
    // Also makes sure that meshes[0] exists for the bounds below.
    ASSERT_GE(meshes.size(), 8u);
    // The union starts from a real mesh; starting from a box placed elsewhere could stretch it
    // beyond the pet.
    engine::Bounds all = meshes[0]->bounds();
    for (auto* m : meshes) all.Encapsulate(m->bounds());
    EXPECT_NEAR(all.min().y, 0.0f, 0.05f) << "stands on the ground";
    // With the lowest point at about zero, the height of the union is how tall the pet stands.
    height[kind] = all.size().y;
  }
  // Sizes read as the animals: the horse stands tallest, the mouse smallest.
  for (auto& [kind, h] : height) {
    if (kind != TypePet::HORSE) {
      EXPECT_GT(height[TypePet::HORSE], h) << TypePetName(kind);
    }
    if (kind != TypePet::MOUSE) {
      EXPECT_LT(height[TypePet::MOUSE], h) << TypePetName(kind);
    }
  }
}

TEST_F(SkinsContentTest, ThePartyHatsPompomSitsOnTheConesTip) {
  engine::GameObject* hat = engine::Instantiate(db.GetTemplate("hat_party"));
  ASSERT_NE(hat, nullptr);
  engine::Transform* cone = hat->transform()->Find("Cone");
  engine::Transform* pom = hat->transform()->Find("Pom");
  ASSERT_TRUE(cone && pom);
  engine::Bounds tip = cone->GetComponent<engine::MeshRenderer>()->bounds();
  engine::Bounds ball = pom->GetComponent<engine::MeshRenderer>()->bounds();
  // Half the height of the ball's box, which for a sphere is its radius; the check below rules out
  // an empty mesh.
  float radius = ball.extents.y;
  ASSERT_GT(radius, 0.0f);
  // Touching the tip from above: its lowest point at or a little into the tip, its centre above it.
  EXPECT_LE(ball.min().y, tip.max().y + 1e-4f) << "the pompom floats above the tip";
  // Together the two limits leave a narrow band. With a tip at 0.50 and a radius of 0.05, the
  // centre must lie above 0.50 and no higher than 0.55, plus the small tolerance.
  EXPECT_GT(ball.center.y, tip.max().y) << "the pompom is sunk into the cone";
  // Sideways the ball must share the cone's axis, taken as the middle of the cone's box.
  EXPECT_NEAR(ball.center.x, tip.center.x, 1e-4f);
  EXPECT_NEAR(ball.center.z, tip.center.z, 1e-4f);
}

}  // namespace
}  // namespace game::testing
