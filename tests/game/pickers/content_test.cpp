// The shipped role records arm every role a level hands out: each weapon model they list is a
// template that a picker on the ground can show and a character's hand can hold.
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../game/game_fixture.h"
#include "engine/content/content.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/game/content_registration.h"
#include "game/game/role_data.h"
#include "game/weapons/weapon_picker.h"
#include "game/weapons/weapon_picker_manager.h"
#include "game/weapons/weapon_user.h"

namespace game::testing {
namespace {

class ShippedRoles : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    RegisterGameContent();
    std::string error;
    ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
    MakeGameManager(10);
    // The role records as the start scene hands them to the game manager, by role value.
    nlohmann::json start;
    std::ifstream(std::string(HH_CONTENT_DIR) + "/scenes/start.json") >> start;
    for (auto& o : start["objects"])
      for (auto& c : o["components"])
        if (c["type"] == "GameManager")
          for (auto& id : c["fields"]["roleDatas"]) ids.push_back(id.get<std::string>());
    ASSERT_EQ(ids.size(), 5u);
    for (auto& id : ids) {
      RoleData* data = db.GetAsset<RoleData>(id);
      ASSERT_NE(data, nullptr) << id;
      gm->roleDatas.push_back(data);
    }
  }
  void TearDown() override {
    EXPECT_EQ(db.errorCount, 0);
    GameFixture::TearDown();
  }
  /// The roles a level gives weapon models to: what marker spots hand out and every armed role.
  static std::set<Role> ArmedRoles() {
    std::set<Role> out{Role::Sword, Role::Hunter, Role::Monster, Role::Bat};
    for (int spots = 1; spots <= 6; ++spots)
      for (const CharacterProperty& p : WeaponPickerManager::MarkerRoles(spots)) out.insert(p.role);
    return out;
  }
  engine::ContentDatabase db;
  std::vector<std::string> ids;
};

TEST_F(ShippedRoles, EveryHandedOutRoleListsModelsAPickerShowsAndAHandHolds) {
  engine::GameObject* body = engine::Instantiate(db.GetTemplate("character_human"));
  ASSERT_NE(body, nullptr);
  SkinChanger* skin = body->GetComponent<Character>()->skinChanger;
  ASSERT_NE(skin, nullptr);
  const engine::Prefab* pickerTemplate = db.GetTemplate("weapon_picker");
  ASSERT_NE(pickerTemplate, nullptr);
  for (Role role : ArmedRoles()) {
    SCOPED_TRACE(RoleName(role));
    ASSERT_NE(role, Role::Human) << "marker spots hand out an unarmed role";
    const RoleData* data = gm->roleDatas[static_cast<size_t>(role)];
    ASSERT_FALSE(data->Weapons().empty()) << ids[static_cast<size_t>(role)] << " lists no weapon models";
    for (const engine::Prefab* model : data->Weapons()) {
      ASSERT_NE(model, nullptr);
      SCOPED_TRACE(model->id());
      engine::GameObject* copy = engine::Instantiate(model);
      auto* user = copy->GetComponent<WeaponUser>();
      ASSERT_NE(user, nullptr) << "a weapon model carries its WeaponUser on its root";
      EXPECT_NE(user->weaponType, WeaponType::None);
      EXPECT_NE(copy->GetComponentInChildren<engine::MeshRenderer>(true), nullptr) << "nothing to see in a picker";
      if (role == Role::Hunter) {
        auto* bow = dynamic_cast<BowWeaponUser*>(user);
        ASSERT_NE(bow, nullptr) << "a hunter shoots arrows from a bow model";
        EXPECT_NE(bow->arrow, nullptr);
      }
      engine::Object::Destroy(copy);

      skin->ChangeWeapon(model, role);
      ASSERT_NE(skin->weapon, nullptr);
      EXPECT_EQ(skin->weapon->transform()->parent(), skin->roleWeaponParent[static_cast<size_t>(role) - 1]);
    }
    if (role == Role::Monster) continue;  // monsters are armed at the start, never by a picker
    int warned = log.Count(engine::LogSeverity::Warning);
    auto* picker = engine::Instantiate(pickerTemplate)->GetComponent<WeaponPicker>();
    ASSERT_NE(picker, nullptr);
    picker->SetRole(role);
    ASSERT_NE(picker->Model(), nullptr) << "the picker cleaned itself up";
    EXPECT_EQ(picker->GetRole(), role);
    EXPECT_EQ(log.Count(engine::LogSeverity::Warning), warned);
  }
}

}  // namespace
}  // namespace game::testing
