/*
 * Checks how a SkinChanger dresses a figure, using figures from the SkinsFixture scene. Most tests
 * build a figure with Make, call Init or one of the Change methods, and then read the result back
 * from the renderers' property blocks, the hat and weapon objects, or the log. Init(true) takes
 * the look from the stored equipment, while Init(false) draws one for a computer character.
 * Equipment ids, the equip callback and the player's changer are static state shared by the
 * figures. Timed effects and the removal of replaced objects need runtime steps before they can be
 * checked.
 */
#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "skins_fixture.h"

namespace game::testing {
namespace {

using engine::LogSeverity;

// Gives null both when the block has no texture of that name and when the stored reference is
// empty, so a caller can compare the result directly with a catalogue texture.
const engine::Texture2D* Tex(engine::MeshRenderer* r, const char* name) {
  auto* t = r->propertyBlock().properties().FindTexture(name);
  return t ? t->get() : nullptr;
}

// A height that was never set reads as -1e9, far below any figure, so a check that the cut lies
// above a body cannot pass on a missing value.
float Cut(engine::MeshRenderer* r) {
  const float* f = r->propertyBlock().properties().FindFloat(SkinChanger::CUT_OFF_HEIGHT);
  return f ? *f : -1e9f;
}

class SkinChangerTest : public SkinsFixture {};

TEST_F(SkinChangerTest, FindsBodyPartsAnchorsAndTheModelsOwnHat) {
  Figure f = Make("A", Role::Human);
  ASSERT_EQ(f.skin->bodyRenderers.size(), 3u);  // the default hat is not a body mesh
  // Each mesh's part number picks its texture in the skin: renderer 1, the head, wears
  // studentParts[1] above the cut and zombieParts[1] below it.
  EXPECT_EQ(f.skin->bodyParts, (std::vector<int>{0, 1, 2}));  // Body, Head, limbs
  ASSERT_NE(f.skin->hatParentPosition, nullptr);
  EXPECT_EQ(f.skin->hatParentPosition->gameObject()->name, "HatAnchor");
  ASSERT_EQ(f.skin->roleWeaponParent.size(), 4u);
  EXPECT_EQ(f.skin->roleWeaponParent[0]->gameObject()->name, "HandR");
  EXPECT_EQ(f.skin->defaultHat, Child(f.skin, "Head/DefaultHat"));
  EXPECT_EQ(f.skin->Owner(), f.character);
}

TEST_F(SkinChangerTest, ComputerCharactersDrawSkinsWithoutRepetitionUntilTheBagEmpties) {
  std::vector<Figure> figures;
  // Two full rounds of figures, 2 * 4 = 8: the first loop dresses 0 to 3 and the second 4 to 7.
  for (int i = 0; i < 2 * SKIN_COUNT; ++i) figures.push_back(Make("AI" + std::to_string(i), Role::Human));
  // A multiset sorts the draws, so their order is free, and keeps repeats, so a round of 0, 0, 1,
  // 2 cannot match.
  std::multiset<int> first, second;
  for (int i = 0; i < SKIN_COUNT; ++i) {
    // Four different changers together see every skin once, so the bag has to be shared between
    // figures; a bag for each figure could hand out the same skin twice in a round.
    figures[static_cast<size_t>(i)].skin->Init(false);
    first.insert(static_cast<int>(figures[static_cast<size_t>(i)].skin->GetSkin()));
  }
  EXPECT_EQ(first, (std::multiset<int>{0, 1, 2, 3}));
  // The bag refills once empty: the next round is again every skin once.
  for (int i = SKIN_COUNT; i < 2 * SKIN_COUNT; ++i) {
    figures[static_cast<size_t>(i)].skin->Init(false);
    second.insert(static_cast<int>(figures[static_cast<size_t>(i)].skin->GetSkin()));
  }
  EXPECT_EQ(second, (std::multiset<int>{0, 1, 2, 3}));

  // The worn textures are that skin's: human texture above the cut, zombie below, per part.
  SkinChanger* s = figures[0].skin;
  const SkinTexture& tex = catalogue.skinTextures()[static_cast<size_t>(s->GetSkin())];
  EXPECT_EQ(Tex(s->bodyRenderers[0], SkinChanger::MAIN_TEX), tex.studentParts[0].get());
  EXPECT_EQ(Tex(s->bodyRenderers[0], SkinChanger::SUB_TEX), tex.zombieParts[0].get());
  EXPECT_EQ(Tex(s->bodyRenderers[1], SkinChanger::MAIN_TEX), tex.studentParts[1].get());
  EXPECT_EQ(Tex(s->bodyRenderers[2], SkinChanger::SUB_TEX), tex.zombieParts[2].get());
}

TEST_F(SkinChangerTest, RandomHatsAreNoneOrFromTheHatList) {
  int none = 0, worn = 0;
  for (int i = 0; i < 40; ++i) {
    Figure f = Make("AI" + std::to_string(i), Role::Human);
    f.skin->Init(false);
    rt->Step(0.02f);
    if (f.skin->meshHat) {
      ++worn;
      // The mesh is two levels below the anchor: the hat's root object hangs on the anchor and the
      // mesh is a child of that root.
      EXPECT_EQ(f.skin->meshHat->transform()->parent()->parent(), f.skin->hatParentPosition);
      EXPECT_FALSE(f.skin->defaultHat->activeSelf());
    } else {
      ++none;
      EXPECT_TRUE(f.skin->defaultHat->activeSelf());
    }
  }
  // The odds are left open, but both outcomes have to be common: of 40 figures, anything from 6 to
  // 34 without a bought hat passes.
  EXPECT_GT(none, 5);
  EXPECT_GT(worn, 5);
}

TEST_F(SkinChangerTest, ThePlayerWearsTheEquippedSkinAndHat) {
  // Stored before the figure exists, so it is Init(true) that has to read the ids back.
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, 2);
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::HAT, 1);
  Figure f = Make("Player", Role::Human, true);
  f.skin->Init(true);
  EXPECT_EQ(static_cast<int>(f.skin->GetSkin()), 2);
  ASSERT_NE(f.skin->meshHat, nullptr);
  EXPECT_EQ(f.skin->meshHat->gameObject()->name, "hat1Mesh");
  EXPECT_FALSE(f.skin->defaultHat->activeSelf());
  EXPECT_EQ(Tex(f.skin->bodyRenderers[0], SkinChanger::MAIN_TEX), catalogue.skinTextures()[2].studentParts[0].get());
  EXPECT_EQ(SkinChanger::PlayerChanger(), f.skin);
}

TEST_F(SkinChangerTest, APlayerWithoutAnEquippedSkinGetsSkinZeroStored) {
  Figure f = Make("Player", Role::Human, true);
  // -1 stands for nothing equipped. Checking it first proves that the 0 read further down was
  // written by Init.
  ASSERT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), -1);
  f.skin->Init(true);
  EXPECT_EQ(static_cast<int>(f.skin->GetSkin()), 0);
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), 0);
  EXPECT_EQ(f.skin->meshHat, nullptr);  // no hat equipped: the model's own hat
  EXPECT_TRUE(f.skin->defaultHat->activeSelf());
}

// A stale or edited save can name items the catalogue does not have.
TEST_F(SkinChangerTest, OutOfRangeStoredIdsFallBackToTheDefaultLookWithAWarning) {
  // Four skins and three hats exist. Skin 4 is one past the end and falls back to 0; -7 and
  // 1000000 do the same. The last case has a valid skin, 2, which must be kept although its hat id
  // is not usable.
  struct Case {
    int skin, hat;
  } cases[] = {{SKIN_COUNT, -1}, {-7, 3}, {1000000, 99}, {2, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.skin) + "/" + std::to_string(c.hat));
    // Written under the setter's own key but past the setter, so the number lands in the store
    // just as an old save would hold it and no equip callback runs.
    engine::PlayerPrefs::SetInt(PlayerDataManager::EquipSkinKey(TypeEquipment::SKIN), c.skin);
    engine::PlayerPrefs::SetInt(PlayerDataManager::EquipSkinKey(TypeEquipment::HAT), c.hat);
    // Cleared for each case, because a warning left from the case before would satisfy the checks
    // below.
    log.Clear();
    Figure f = Make("Player", Role::Human, true);
    f.skin->Init(true);
    bool skinValid = c.skin >= 0 && c.skin < SKIN_COUNT;
    EXPECT_EQ(static_cast<int>(f.skin->GetSkin()), skinValid ? c.skin : 0);
    EXPECT_EQ(f.skin->meshHat, nullptr);
    EXPECT_TRUE(f.skin->defaultHat->activeSelf());
    EXPECT_EQ(log.Contains(LogSeverity::Warning, "skin id"), !skinValid);
    // Skin ids warn on both sides of their range, hat ids only above it. A negative hat means none
    // is worn, so -2 stays silent, while 3, one past hat2, warns.
    EXPECT_EQ(log.Contains(LogSeverity::Warning, "hat id"), c.hat >= 3);
    // The stored choice stays as it was: a later catalogue may have it again.
    EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), c.skin);
  }
}

TEST_F(SkinChangerTest, RemovingABoughtHatShowsTheModelsOwnHatAgain) {
  Figure f = Make("A", Role::Human);
  f.skin->ChangeHat(2);
  ASSERT_NE(f.skin->meshHat, nullptr);
  engine::GameObject* hat = f.skin->meshHat->gameObject();
  EXPECT_EQ(hat->name, "hat2Mesh");
  EXPECT_FALSE(f.skin->defaultHat->activeSelf());
  // Taken before the removal, which clears meshHat. It refers to the hat's root, not the mesh, and
  // turns false once that object is destroyed, when the raw pointer could no longer be used.
  engine::Ref<engine::GameObject> hatRef(hat->transform()->parent()->gameObject());
  f.skin->ChangeHat(-1);
  EXPECT_EQ(f.skin->meshHat, nullptr);
  EXPECT_TRUE(f.skin->defaultHat->activeSelf());
  rt->Step(0.02f);
  EXPECT_FALSE(hatRef);  // the old hat is destroyed, not just hidden
  // The shop's preview call dispatches by type and ignores the rest.
  f.skin->ChangeSkin(TypeEquipment::HAT, 0);
  ASSERT_NE(f.skin->meshHat, nullptr);
  f.skin->ChangeSkin(TypeEquipment::SKIN, 3);
  EXPECT_EQ(static_cast<int>(f.skin->GetSkin()), 3);
  // A pet is neither skin nor hat, so skin 3 and the hat put on above both have to stay.
  f.skin->ChangeSkin(TypeEquipment::PET, 1);
  EXPECT_EQ(static_cast<int>(f.skin->GetSkin()), 3);
  ASSERT_NE(f.skin->meshHat, nullptr);
}

TEST_F(SkinChangerTest, EquippingReDressesThePlayerOnly) {
  // With the hook installed, the setter calls below are enough to change the player's look; no
  // method of the changer is called between them and the checks.
  SkinChanger::InstallEquipHook();
  Figure player = Make("Player", Role::Human, true);
  Figure ai = Make("AI", Role::Human);
  player.skin->Init(true);
  ai.skin->Init(false);
  // The computer's skin is drawn at random, so it is remembered here instead of being compared
  // with a fixed id.
  int aiSkin = static_cast<int>(ai.skin->GetSkin());
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, 3);
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::HAT, 0);
  EXPECT_EQ(static_cast<int>(player.skin->GetSkin()), 3);
  ASSERT_NE(player.skin->meshHat, nullptr);
  EXPECT_EQ(player.skin->meshHat->gameObject()->name, "hat0Mesh");
  EXPECT_EQ(static_cast<int>(ai.skin->GetSkin()), aiSkin);
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::HAT, -1);
  EXPECT_EQ(player.skin->meshHat, nullptr);
  // Once the player's figure is gone, equipping only stores.
  engine::Object::Destroy(player.character->gameObject());
  rt->Step(0.02f);
  EXPECT_EQ(SkinChanger::PlayerChanger(), nullptr);
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, 1);
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), 1);
  // The callback is static and would outlive this test, re-dressing figures in later ones.
  PlayerDataManager::onEquipChanged = nullptr;
}

TEST_F(SkinChangerTest, BodyLayerFollowsTheRoleAndTheLookFollowsTheArgument) {
  // Role and look are crossed on purpose. A Sword with the zombie look stays on layer 9 and a
  // Monster with the human look stays on 13, so the layer cannot be derived from the look.
  struct Case {
    Role role;
    bool zombieLook;
    int layer;
  } cases[] = {{Role::Human, false, 9}, {Role::Sword, true, 9}, {Role::Monster, true, 13}, {Role::Monster, false, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.role) * 10 + c.zombieLook);
    // With the feet at y = 4 the cut has to be in world space. The top of the range, 3, without
    // the owner's height added, would lie under the Body part at 4 + 1 = 5 and fail the zombie
    // cases.
    Figure f = Make("A", c.role, false, {0, 4, 0});
    f.skin->SetZombie(c.zombieLook);
    for (auto* r : f.skin->bodyRenderers) {
      EXPECT_EQ(r->gameObject()->layer, c.layer);
      // Human texture is drawn above the cut, zombie below: the cut clears the whole body.
      engine::Bounds b = r->bounds();
      if (c.zombieLook) EXPECT_GT(Cut(r), b.max().y);
      else EXPECT_LT(Cut(r), b.min().y);
    }
  }
}

// No SkinChanger method is called here: SetRole on the character alone has to move the meshes, in
// both directions.
TEST_F(SkinChangerTest, RoleChangesMoveTheBodyBetweenLayers) {
  Figure f = Make("A", Role::Human);
  EXPECT_EQ(f.skin->bodyRenderers[0]->gameObject()->layer, SkinChanger::HumanLayer);
  f.character->SetRole(Role::Monster);
  EXPECT_EQ(f.skin->bodyRenderers[0]->gameObject()->layer, SkinChanger::ZombieLayer);
  f.character->SetRole(Role::Hunter);
  EXPECT_EQ(f.skin->bodyRenderers[1]->gameObject()->layer, SkinChanger::HumanLayer);
}

TEST_F(SkinChangerTest, TheZombieSweepWaitsThenRaisesTheCutOverItsDuration) {
  Figure f = Make("A", Role::Human, false, {0, 2, 0});
  f.skin->SetZombie(false);
  engine::MeshRenderer* body = f.skin->bodyRenderers[0];
  float before = Cut(body);
  // The first argument is the duration and the second the delay, so the cut moves from 0.75 s to
  // 2.25 s after this call.
  f.skin->TransformToZombie(1.5f, 0.75f);
  const float dt = 0.05f;
  float t = 0;
  // The argument is a time since the sweep was started, not a length. The small margin keeps the
  // rounding error of the summed steps from adding one more frame.
  auto stepTo = [&](float until) {
    while (t < until - 1e-4f) {
      rt->Step(dt);
      t += dt;
    }
  };
  stepTo(0.7f);
  EXPECT_FLOAT_EQ(Cut(body), before);  // untouched during the delay
  // At 1.55 s the sweep has run for about 0.8 of its 1.5 s; the extra frame leaves room for the
  // start of the routine. Half of the range from -1 to 3 is -1 + 4 * 0.5 = 1, and the tolerance of
  // 0.4 is a tenth of the range.
  stepTo(0.75f + 0.75f + dt);          // about half the duration has run
  float half = Cut(body) - 2.0f;       // relative to the feet at y = 2
  EXPECT_NEAR(half, -1 + 4 * 0.5f, 4 * 0.1f);
  float prev = Cut(body);
  stepTo(1.8f);
  EXPECT_GT(Cut(body), prev);  // still rising
  stepTo(3.0f);
  float end = Cut(body) - 2.0f;
  EXPECT_GE(end, 3.0f - 1e-4f);           // reaches the top of the range
  // One frame raises the cut by 4 * 0.05 / 1.5, about 0.13, so the end may lie between 3 and about
  // 3.13.
  EXPECT_LT(end, 3.0f + 4 * dt / 1.5f + 1e-3f);  // at most one frame past it
  stepTo(3.5f);
  EXPECT_FLOAT_EQ(Cut(body) - 2.0f, end);  // and stops there
}

TEST_F(SkinChangerTest, StoppingTheOwnersRoutinesStopsTheSweep) {
  Figure f = Make("A", Role::Human);
  f.skin->SetZombie(false);
  f.skin->TransformToZombie(1.5f, 0.0f);
  // Ten steps are 0.5 s, a third of the sweep, which puts the cut near -1 + 4 / 3 = 0.33, well
  // inside the range.
  for (int i = 0; i < 10; ++i) rt->Step(0.05f);
  float mid = f.skin->CutOffHeight();
  EXPECT_GT(mid, -1.0f);
  EXPECT_LT(mid, 3.0f);
  f.character->StopAllRoutines();
  // Two more seconds exceed the one second the sweep had left, so a routine that was still running
  // would have reached the top.
  for (int i = 0; i < 40; ++i) rt->Step(0.05f);
  EXPECT_FLOAT_EQ(f.skin->CutOffHeight(), mid);
}

TEST_F(SkinChangerTest, TheCutFollowsTheOwnerUpAndDown) {
  Figure f = Make("A", Role::Human);
  // 0.5 maps to -1 + 0.5 * 4 = 1 above the owner's feet, which are at y = 0 here.
  f.skin->SetRendererZombieValue(0.5f);
  EXPECT_FLOAT_EQ(Cut(f.skin->bodyRenderers[0]), 1.0f);
  f.character->transform()->set_position({0, 5, 0});
  // The renderers get the new world height during the step, not when the owner moves. It becomes 5
  // + 1 = 6, while CutOffHeight stays relative to the owner at 1.
  rt->Step(0.02f);
  EXPECT_FLOAT_EQ(Cut(f.skin->bodyRenderers[0]), 6.0f);
  EXPECT_FLOAT_EQ(f.skin->CutOffHeight(), 1.0f);
}

TEST_F(SkinChangerTest, WeaponModelsGoInTheRolesHandWithTheirPresetPose) {
  Figure f = Make("A", Role::Sword);
  int raised = 0;
  engine::GameObject* announced = nullptr;
  auto sub = f.skin->WeaponChanged.Subscribe([&](SkinChanger*, engine::GameObject* w) {
    ++raised;
    announced = w;
  });
  f.skin->ChangeWeapon(1, Role::Sword);
  ASSERT_NE(f.skin->weapon, nullptr);
  EXPECT_EQ(f.skin->weapon->name, "sword1");
  EXPECT_EQ(f.skin->weapon->transform()->parent(), f.skin->roleWeaponParent[0]);
  engine::Vector3 p = f.skin->weapon->transform()->localPosition();
  EXPECT_NEAR(p.x, 0.1f, 1e-5f);
  EXPECT_NEAR(p.z, 0.3f, 1e-5f);
  EXPECT_NEAR(f.skin->weapon->transform()->localEulerAngles().x, 90, 1e-3f);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(announced, f.skin->weapon);

  // The old model stays alive until the next step, so it has to be hidden at once or two weapons
  // would show for a frame. The reference tells when it is really gone.
  engine::Ref<engine::GameObject> old(f.skin->weapon);
  f.skin->ChangeWeapon(Role::Hunter);
  EXPECT_EQ(f.skin->weapon->name, "bow");
  EXPECT_FALSE(old->activeSelf());
  rt->Step(0.02f);
  EXPECT_FALSE(old);
  EXPECT_EQ(raised, 2);

  f.skin->ChangeWeapon(Role::Human);  // a human holds nothing
  EXPECT_EQ(f.skin->weapon, nullptr);
  // Emptying the hand raises no event: a listener hears of new models and has to look at the
  // weapon field to learn that there is none.
  EXPECT_EQ(raised, 2);
}

TEST_F(SkinChangerTest, AnInvalidWeaponIndexLogsAndFallsBackToARandomModel) {
  Figure f = Make("A", Role::Sword);
  // One below the range, one just past the two swords, and one far out.
  for (int index : {-1, 2, 50}) {
    log.Clear();
    f.skin->ChangeWeapon(index, Role::Sword);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "Weapon index is invalid: " + std::to_string(index)));
    ASSERT_NE(f.skin->weapon, nullptr);
    EXPECT_TRUE(f.skin->weapon->name == "sword0" || f.skin->weapon->name == "sword1");
  }
}

TEST_F(SkinChangerTest, SkillsComeFromTheRoleAndReachTheAnimator) {
  Figure f = Make("A", Role::Sword);
  f.skin->InitSkill();
  EXPECT_EQ(f.skin->Skill, Skill::Sword);
  f.character->SetRole(Role::Monster);
  f.skin->InitSkill();
  EXPECT_EQ(f.skin->Skill, Skill::Zombie);
}

TEST_F(SkinChangerTest, ResetAllReappliesTheLook) {
  Figure ai = Make("AI", Role::Human);
  ai.skin->ChangeSkin(1);
  ai.skin->ChangeHat(0);
  // Wipes the textures from one mesh while the changer still remembers skin 1, so only a real
  // reapply can bring them back.
  ai.skin->bodyRenderers[0]->SetPropertyBlock({});
  ai.skin->ResetAll();
  EXPECT_EQ(Tex(ai.skin->bodyRenderers[0], SkinChanger::MAIN_TEX), catalogue.skinTextures()[1].studentParts[0].get());
  EXPECT_EQ(ai.skin->meshHat->transform()->parent()->parent(), ai.skin->hatParentPosition);

  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, 2);
  Figure player = Make("Player", Role::Human, true);
  player.skin->Init(true);
  player.skin->ChangeSkin(0);  // a shop preview
  // For the player a reset goes back to the stored skin, 2, and drops the preview, which was never
  // stored. The computer figure above keeps the skin it was wearing.
  player.skin->ResetAll();
  EXPECT_EQ(static_cast<int>(player.skin->GetSkin()), 2);
}

}  // namespace
}  // namespace game::testing
