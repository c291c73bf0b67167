// Pickers among armed characters: an armed computer-controlled death leaves its weapon on
// the ground, the next human who walks in holds that weapon, and the shipped template loads.
#include "../weapons/weapons_world.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/game/content_registration.h"
#include "game/game/template_storage.h"
#include "game/weapons/weapon_picker_manager.h"
#include "game/weapons/weapon_picker_spawner.h"
#include "pickers_world.h"

namespace game::testing {
namespace {

class PickerPlay : public WeaponsWorld {
 protected:
  void Prepare(const engine::Prefab* pickerTemplate) {
    engine::Random::InitState(11);
    MakeWorld(1, 1);
    BakeFloor();
    roles[static_cast<int>(Role::Sword)].weapons = {&sword};
    auto* storeGo = engine::GameObject::Create("TemplateStorage");
    storeGo->AddComponent<TemplateStorage>()->WeaponPicker = pickerTemplate;
    auto* go = engine::GameObject::Create("Pickers");
    manager = go->AddComponent<WeaponPickerManager>();
    auto* s = engine::GameObject::Create("Spot", go->transform())->AddComponent<WeaponPickerDirectSpawner>();
    s->transform()->set_position({-15, 0, -15});
    manager->weaponPickerSpawners = {s};
    manager->roles = {{Role::Sword, 1}};
    rt->Step(0.01f);
  }

  ModelPrefab sword{"sword_model"};
  PickerPrefab pickerPrefab;
  WeaponPickerManager* manager = nullptr;
};

TEST_F(PickerPlay, ArmedDeathDropsItsWeaponAndAHumanTakesItIntoTheHand) {
  Prepare(&pickerPrefab);
  manager->Spawn();
  ASSERT_EQ(manager->WeaponPickers().size(), 1u);
  manager->WeaponPickers().front()->Clean();  // room for one drop
  Character* fighter = MakeArmed("Fighter", {5, 0, 5}, Role::Sword);
  // The held model is a copy of the sword template, as the skin changer makes it.
  fighter->skinChanger->ChangeWeapon(&sword, Role::Sword);
  ASSERT_NE(fighter->skinChanger->weapon, nullptr);
  ASSERT_TRUE(fighter->Die(nullptr));
  ASSERT_EQ(manager->WeaponPickers().size(), 1u);
  WeaponPicker* dropped = manager->WeaponPickers().front();
  EXPECT_EQ(dropped->GetRole(), Role::Sword);
  EXPECT_LE((dropped->transform()->position() - engine::Vector3(5, 0, 5)).magnitude(), 3.01f);
  EXPECT_EQ(dropped->Model()->sourcePrefab, &sword);
  // The dead keep theirs: the picker shows a copy.
  EXPECT_NE(dropped->Model(), fighter->skinChanger->weapon);

  Character* human = MakeArmed("Walker", dropped->transform()->position(), Role::Human);
  rt->Step(0.01f);
  EXPECT_EQ(human->GetRole(), Role::Sword);
  ASSERT_NE(human->skinChanger->weapon, nullptr);
  EXPECT_EQ(human->skinChanger->weapon->sourcePrefab, &sword);
  EXPECT_NE(human->GetWeapon(), nullptr);
  EXPECT_TRUE(manager->WeaponPickers().empty());
}

TEST_F(PickerPlay, AModelWithoutTemplateDropsOneOfTheRolesOwn) {
  Prepare(&pickerPrefab);
  manager->Spawn();
  manager->WeaponPickers().front()->Clean();
  Character* fighter = MakeArmed("Fighter", {5, 0, 5}, Role::Sword);  // its model is built in place
  ASSERT_TRUE(fighter->Die(nullptr));
  ASSERT_EQ(manager->WeaponPickers().size(), 1u);
  EXPECT_EQ(manager->WeaponPickers().front()->Model()->sourcePrefab, &sword);
}

TEST_F(PickerPlay, ShippedTemplateHoldsTheModelInItsSphere) {
  RegisterGameContent();
  engine::ContentDatabase db;
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  const engine::Prefab* shipped = db.GetTemplate("weapon_picker");
  ASSERT_NE(shipped, nullptr);
  Prepare(shipped);
  manager->Spawn();
  ASSERT_EQ(manager->WeaponPickers().size(), 1u);
  WeaponPicker* p = manager->WeaponPickers().front();
  ASSERT_NE(p->sphere, nullptr);
  EXPECT_EQ(p->sphere->gameObject()->name, "Sphere");
  EXPECT_EQ(p->Model()->transform()->parent(), p->sphere);
  // A unit cube's diagonal is sqrt(3): the sphere shrinks it to radius − 0.5 across.
  float expected = (p->Radius() - 0.5f) / std::sqrt(3.0f);
  EXPECT_NEAR(p->sphere->localScale().x, expected, 1e-3f);
  EXPECT_EQ(db.errorCount, 0);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error), 0);
}

}  // namespace
}  // namespace game::testing
