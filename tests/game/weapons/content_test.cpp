// The arrow template from the content folder, shot by a bow model read from JSON.
#include "engine/content/content.h"
#include "engine/render/renderers.h"
#include "game/game/content_registration.h"
#include "game/weapons/indicator.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

TEST_F(WeaponsWorld, ShippedArrowFliesFromABowModelBuiltFromContent) {
  RegisterGameContent();
  RegisterWeaponsContent();
  engine::ContentDatabase db;
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  const engine::Prefab* arrow = db.GetTemplate("arrow");
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(engine::ComponentRegistry::Find("BowWeaponUser"), nullptr);
  ASSERT_NE(engine::ComponentRegistry::Find("HammerWeaponUser"), nullptr);
  MakeWorld();
  Character* hunter = MakeArmed("Hunter", {}, Role::Hunter);
  auto* bow = static_cast<BowWeaponUser*>(WeaponBase::EquippedModel(hunter));
  bow->arrow = arrow;
  rt->Step(0.01f);
  hunter->GetWeapon()->OnAttackFrame();  // nothing seen: a shot into the air
  StepSeconds(0.4f);  // the missed arrow is back in the pool: the next spawn reuses it
  engine::GameObject* again = engine::Pool::Spawn(arrow, engine::Vector3{}, engine::Quaternion::identity());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetComponentsInChildren<engine::MeshRenderer>().size(), 2u);
  EXPECT_LT(again->transform()->localScale().x, 0.01f) << "the reused arrow is the one that shrank away";
  EXPECT_EQ(log.Count(engine::LogSeverity::Error), 0);
  EXPECT_EQ(db.errorCount, 0);
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(WeaponsWorld, IndicatorFacesTheCameraAndHidesAfterItsDuration) {
  MakeWorld();
  auto* cam = engine::GameObject::Create("Cam");
  cam->transform()->set_position({0, 0, -10});
  auto* go = engine::GameObject::Create("Marker");
  go->SetActive(false);
  auto* ind = go->AddComponent<Indicator>();
  ind->mainCamera = cam->transform();
  go->SetActive(true);
  EXPECT_EQ(ind->appearPlays, 1);
  rt->Step(0.05f);
  EXPECT_NEAR(go->transform()->forward().z, -1.0f, 1e-3f);
  StepSeconds(1.8f);
  EXPECT_TRUE(go->activeSelf());
  StepSeconds(0.3f);
  EXPECT_FALSE(go->activeSelf());

  // ShowFor: no automatic hiding; "appear" again at 1.167, 2.334, 3.501 s, gone at 3.501 s.
  ind->ShowFor(10);
  EXPECT_EQ(ind->appearPlays, 2);
  StepSeconds(3.0f);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(ind->appearPlays, 4);
  StepSeconds(0.6f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(ind->appearPlays, 5);
}

}  // namespace
}  // namespace game::testing
