// Weapon pickers: how many of which role go on the ground, who takes one and what that
// changes, drops from dying characters, and placements that fail or remove themselves.
#include <cmath>
#include <map>

#include "../characters/character_world.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "game/game/template_storage.h"
#include "game/weapons/weapon_picker.h"
#include "game/weapons/weapon_picker_manager.h"
#include "game/weapons/weapon_picker_spawner.h"
#include "pickers_world.h"

namespace game::testing {
namespace {

// The manager starts without spawners or roles. Tests add them through the helpers, have pickers
// placed, then compare the manager's list with the spawners' spawnedAmount.
class PickerWorld : public CharacterWorld {
 protected:
  void SetUp() override {
    CharacterWorld::SetUp();
    // A fixed seed makes the draws repeat from run to run.
    engine::Random::InitState(7);
    MakeWorld(1, 1);
    // The table is indexed by the role's numeric value. The prefab's address matters too: tests
    // compare it with a model's sourcePrefab to see which template was copied.
    roles[static_cast<int>(Role::Sword)].weapons = {&sword};
    roles[static_cast<int>(Role::Hunter)].weapons = {&bow};
    auto* storeGo = engine::GameObject::Create("TemplateStorage");
    storeGo->AddComponent<TemplateStorage>()->WeaponPicker = &pickerPrefab;
    auto* go = engine::GameObject::Create("Pickers");
    manager = go->AddComponent<WeaponPickerManager>();
    manager->timeRespawn = 2.0f;
    Step();
  }

  WeaponPickerCircleSpawner* Circle(engine::Vector3 at, float radius, int maxAmount = 10) {
    auto* go = engine::GameObject::Create("Circle", manager->transform());
    go->transform()->set_position(at);
    auto* s = go->AddComponent<WeaponPickerCircleSpawner>();
    s->radius = radius;
    s->maxAmount = maxAmount;
    // The list is filled by hand, so a test that clears it takes the old spawners out of use
    // without destroying them.
    manager->weaponPickerSpawners.push_back(s);
    return s;
  }
  // For tests that must know the exact spot: the picker is expected at the spawner's own position.
  WeaponPickerDirectSpawner* Direct(engine::Vector3 at, int maxAmount = 10) {
    auto* go = engine::GameObject::Create("Direct", manager->transform());
    go->transform()->set_position(at);
    auto* s = go->AddComponent<WeaponPickerDirectSpawner>();
    s->maxAmount = maxAmount;
    manager->weaponPickerSpawners.push_back(s);
    return s;
  }
  // Layer 9 blocks placement; a test passes 0 to show that another layer does not. Centred at y
  // 0.5, a unit cube stands on the ground plane.
  engine::BoxCollider* Blocker(engine::Vector3 at, engine::Vector3 size = {1, 1, 1}, int layer = 9) {
    auto* go = engine::GameObject::Create("Blocker");
    go->layer = layer;
    go->transform()->set_position(at);
    auto* b = go->AddComponent<engine::BoxCollider>();
    b->set_size(size);
    return b;
  }
  std::map<Role, int> CountByRole() {
    std::map<Role, int> out;
    for (WeaponPicker* p : manager->WeaponPickers()) ++out[p->GetRole()];
    return out;
  }
  /// One picker of `role` at `at` on a spawner of its own.
  WeaponPicker* OnePicker(engine::Vector3 at, Role role = Role::Sword) {
    // Replaces the manager's roles but adds to its spawners, and returns the front picker. A
    // caller that loops must clear the spawners and clean leftover pickers first, or it may get an
    // older one. Null means nothing was placed.
    Direct(at);
    manager->roles = {{role, 1}};
    manager->Spawn();
    return manager->WeaponPickers().empty() ? nullptr : manager->WeaponPickers().front();
  }

  ModelPrefab sword{"sword_model"};
  ModelPrefab bow{"bow_model"};
  PickerPrefab pickerPrefab;
  WeaponPickerManager* manager = nullptr;
};

TEST_F(PickerWorld, InitialPlacementGivesEachRoleItsShareAndTheRestByLot) {
  // The minimums need not add up to the total: in the first row they cover 2 + 2 of 5, so the
  // fifth picker may be of either role.
  struct Case {
    std::vector<CharacterProperty> roles;
    int total;
    int sword, hunter;  // at least
  } cases[] = {
      {{{Role::Sword, 2}, {Role::Hunter, 3}}, 5, 2, 2},
      {{{Role::Sword, 1}, {Role::Hunter, 1}}, 2, 1, 1},
      {{{Role::Hunter, 3}}, 3, 0, 3},
  };
  for (auto& c : cases) {
    // Clean takes the picker out of the manager's list, so the loop walks a copy; iterating the
    // list itself would go on over a changed container.
    for (WeaponPicker* p : std::vector<WeaponPicker*>(manager->WeaponPickers())) p->Clean();
    manager->weaponPickerSpawners.clear();
    Circle({0, 0, 0}, 10);
    manager->roles = c.roles;
    manager->Spawn();
    auto counts = CountByRole();
    EXPECT_EQ(static_cast<int>(manager->WeaponPickers().size()), c.total);
    EXPECT_EQ(counts[Role::Sword] + counts[Role::Hunter], c.total);
    EXPECT_GE(counts[Role::Sword], c.sword);
    EXPECT_GE(counts[Role::Hunter], c.hunter);
    for (WeaponPicker* p : manager->WeaponPickers()) {
      ASSERT_NE(p->Model(), nullptr);
      EXPECT_EQ(p->Model()->sourcePrefab, p->GetRole() == Role::Sword ? &sword : &bow);
      EXPECT_LT((p->transform()->position() - engine::Vector3(0, 0, 0)).magnitude(), 10.0f);
    }
    // The level's capacity is reached: no more of either role.
    EXPECT_FALSE(manager->CanSpawn(Role::Sword));
    EXPECT_FALSE(manager->CanSpawn(Role::Hunter));
  }
}

TEST_F(PickerWorld, FullSpawnersAreSkippedAndWhenAllAreFullThePlacementIsLogged) {
  auto* a = Direct({-5, 0, 0}, 1);
  auto* b = Direct({5, 0, 0}, 1);
  manager->roles = {{Role::Sword, 3}};
  engine::LogCapture log;
  manager->Spawn();
  EXPECT_EQ(manager->WeaponPickers().size(), 2u);
  EXPECT_EQ(a->spawnedAmount, 1);
  EXPECT_EQ(b->spawnedAmount, 1);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Cannot find any spawners that can spawn!"));
  // A taken picker frees its spawner for the replacement.
  EXPECT_THROW(manager->GetSpawner(), std::out_of_range);
  manager->WeaponPickers().front()->Clean();
  // Either spawner may own the front picker, so the sum is checked: 2 before, 1 after.
  EXPECT_EQ(a->spawnedAmount + b->spawnedAmount, 1);
  EXPECT_NO_THROW(manager->GetSpawner());
}

// On the flat, 1.3 squared is 1.69 and within 1.75, while 1.33 squared is 1.7689 and just outside.
// Height is tested apart from this: 2.9 squared is 8.41, yet that walker still takes the picker.
TEST_F(PickerWorld, TakeTestUsesReachPlusSquaredSizeOnTheSameFloor) {
  // Size is 0.5 without a controller, so the reach is 1.5 + 0.25 = 1.75 in squared units.
  struct Case {
    const char* name;
    engine::Vector3 at;
    Role role;
    bool kill;
    bool taken;
  } cases[] = {
      {"inside the reach", {1.3f, 0, 0}, Role::Human, false, true},
      {"just past sqrt(1.75)", {1.33f, 0, 0}, Role::Human, false, false},
      {"within radius but not radius squared", {0, 0, 1.6f}, Role::Human, false, false},
      {"armed roles change weapon too", {0.5f, 0, 0.5f}, Role::Hunter, false, true},
      {"2.9 above, same floor", {0, 2.9f, 0}, Role::Human, false, true},
      {"3 above, another floor", {0, 3.0f, 0}, Role::Human, false, false},
      {"3 below, another floor", {0, -3.0f, 0}, Role::Human, false, false},
      {"a monster walks through", {0, 0, 0}, Role::Monster, false, false},
      {"the dead take nothing", {0, 0, 0}, Role::Human, true, false},
  };
  float x = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Vector3 base(x, 0, 20);
    // Rows stand 10 apart because earlier walkers are not destroyed; none is then within reach of
    // a later row's picker.
    x += 10;
    manager->weaponPickerSpawners.clear();
    WeaponPicker* p = OnePicker(base, Role::Sword);
    ASSERT_NE(p, nullptr);
    Character* ch = Make("walker", base + c.at, c.role);
    if (c.kill) ch->Die(nullptr);
    // The list is replaced, so this row's walker is the only candidate.
    level->characters = {ch};
    int picked = 0;
    p->Keep(p->OnPickedUp.Subscribe([&](WeaponPicker*) { ++picked; }));
    Step();
    EXPECT_EQ(picked, c.taken ? 1 : 0);
    EXPECT_EQ(ch->GetRole(), c.taken ? Role::Sword : c.role);
    EXPECT_EQ(p->gameObject()->activeSelf(), !c.taken);
    EXPECT_EQ(manager->WeaponPickers().size(), c.taken ? 0u : 1u);
    // An untaken picker left behind would stay at the front of the list, and OnePicker would
    // return it for the next row.
    if (!c.taken) p->Clean();
    level->characters.clear();
  }
}

TEST_F(PickerWorld, ATakenPickerIsReplacedByOneOfItsRoleAfterTheDelay) {
  WeaponPicker* p = OnePicker({0, 0, 0}, Role::Hunter);
  ASSERT_NE(p, nullptr);
  Character* ch = Make("walker", {0, 0, 0}, Role::Human);
  level->characters = {ch};
  Step();
  EXPECT_EQ(ch->GetRole(), Role::Hunter);
  EXPECT_TRUE(manager->WeaponPickers().empty());
  // The walker still stands on the spot. If it stayed listed, it could take the replacement as
  // soon as that appeared, and the list would look empty again.
  level->characters.clear();
  // The two waits bracket the fixture's respawn delay of 2 seconds: nothing at 1.5, one picker by
  // 2.5.
  StepSeconds(1.5f);
  EXPECT_TRUE(manager->WeaponPickers().empty());
  StepSeconds(1.0f);
  ASSERT_EQ(manager->WeaponPickers().size(), 1u);
  EXPECT_EQ(manager->WeaponPickers().front()->GetRole(), Role::Hunter);
  // Taken again, then spawning stops: the pending replacement is cancelled.
  level->characters = {ch};
  Step();
  EXPECT_TRUE(manager->WeaponPickers().empty());
  level->characters.clear();
  // Called while the replacement is still pending; the 3 seconds that follow outlast the delay of
  // 2.
  manager->StopSpawning();
  StepSeconds(3.0f);
  EXPECT_TRUE(manager->WeaponPickers().empty());
}

TEST_F(PickerWorld, FailedPlacementFreesTheSpawnerSlot) {
  auto* s = Direct({0, 0, 0}, 1);
  // The cube covers the spawner's one spot. The slot must be given back when placement fails, or
  // with a maximum of 1 this spawner would count as full with nothing on the ground.
  auto* blocker = Blocker({0, 0.5f, 0});
  manager->roles = {{Role::Sword, 1}};
  engine::LogCapture log;
  manager->Spawn();
  EXPECT_TRUE(manager->WeaponPickers().empty());
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Cannot spawn at position "));
  EXPECT_EQ(s->spawnedAmount, 0);
  EXPECT_FALSE(s->CannotSpawnMore());
  engine::Object::Destroy(blocker->gameObject());
  // The Step lets the blocker's removal take effect before the second attempt.
  Step();
  manager->Spawn();
  EXPECT_EQ(manager->WeaponPickers().size(), 1u);
  EXPECT_EQ(s->spawnedAmount, 1);
}

TEST_F(PickerWorld, PickerThatRemovesItselfStopsCounting) {
  struct Case {
    const char* name;
    bool destroyModel;  // else the model is switched off
  } cases[] = {{"model destroyed", true}, {"model switched off", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty list leaves this row's spawner as the only choice, so its count of 0
    // at the end speaks for this row's picker.
    manager->weaponPickerSpawners.clear();
    auto* s = Direct({0, 0, 0}, 1);
    manager->roles = {{Role::Sword, 1}};
    manager->Spawn();
    ASSERT_EQ(manager->WeaponPickers().size(), 1u);
    WeaponPicker* p = manager->WeaponPickers().front();
    if (c.destroyModel)
      engine::Object::Destroy(p->Model());
    else
      p->Model()->SetActive(false);
    Step(2);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_TRUE(manager->WeaponPickers().empty());
    // The list, the count per role and the spawner's slot must all drop together; one left behind
    // could keep a replacement from being placed.
    EXPECT_EQ(manager->CountOf(Role::Sword), 0u);
    EXPECT_EQ(s->spawnedAmount, 0);
    EXPECT_TRUE(manager->CanSpawn(Role::Sword));
  }
}

TEST_F(PickerWorld, RoleWithoutModelsCleansUpAndCountsNothing) {
  roles[static_cast<int>(Role::Bat)].weapons.clear();
  auto* s = Direct({0, 0, 0}, 1);
  manager->roles = {{Role::Bat, 1}};
  engine::LogCapture log;
  manager->Spawn();
  // The picker cleans itself up during Spawn, so no Step is needed before the list and the slot
  // are checked.
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Empty model. Going to clean up"));
  EXPECT_TRUE(manager->WeaponPickers().empty());
  EXPECT_EQ(s->spawnedAmount, 0);
}

TEST_F(PickerWorld, NotFoundPointNeverBecomesAPicker) {
  Circle({0, 0, 0}, 10);
  manager->roles = {{Role::Sword, 3}};
  manager->Spawn();
  // Cleaning makes room for three swords again, so the refusals below come from the missing point
  // and not from a full level.
  for (WeaponPicker* p : std::vector<WeaponPicker*>(manager->WeaponPickers())) p->Clean();
  engine::LogCapture log;
  // A drop at the sentinel itself.
  EXPECT_EQ(manager->SpawnWeaponPicker(Role::Sword, nullptr, NotFoundPoint()), nullptr);
  // A drop asking for a random free spot when no spawner can answer.
  manager->weaponPickerSpawners.clear();
  EXPECT_EQ(manager->SpawnWeaponPicker(Role::Sword, nullptr, std::nullopt), nullptr);
  EXPECT_TRUE(manager->WeaponPickers().empty());
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Cannot spawn at position "));
  // A spawner asked to place at the sentinel.
  auto* d = Direct({0, 0, 0});
  // This asks the spawner directly, without the manager, so the spawner has to refuse the sentinel
  // by itself.
  EXPECT_EQ(d->CreateWeaponPicker(NotFoundPoint(), engine::Quaternion::identity()), nullptr);
  EXPECT_FALSE(IsFinitePoint(d->GetUnoccupiedPosition(NotFoundPoint(), 1.0f)));
}

TEST_F(PickerWorld, FreeSpotSearchStepsAroundABlockerAndStaysBounded) {
  auto* s = Circle({0, 0, 0}, 100);
  Blocker({0, 0.5f, 0});
  engine::Vector3 spot = s->GetUnoccupiedPosition({0, 0, 0}, 0.5f);
  ASSERT_TRUE(IsFinitePoint(spot));
  // A unit cube's diagonal is about 1.73, so one step is about 2.08 long, between the two bounds.
  EXPECT_GT(spot.magnitude(), 1.0f);  // stepped off the blocker
  EXPECT_LT(spot.magnitude(), 5.0f);  // by one step of 1.2 × the blocker's diagonal
  // A field of blockers wider than the deepest step chain: the search gives up.
  for (int i = -30; i <= 30; ++i)
    for (int j = -30; j <= 30; ++j) Blocker({i * 1.0f, 0.5f, j * 1.0f}, {1, 1, 1});
  Step();
  // Clears what the first search left in the spawner, so the second one starts afresh from the
  // same point.
  s->ClearSearch();
  // The 61 by 61 unit cubes leave no gaps and reach from -30.5 to 30.5 on both axes, well inside
  // the spawner's radius of 100.
  EXPECT_FALSE(IsFinitePoint(s->GetUnoccupiedPosition({0, 0, 0}, 0.5f)));
  // Other layers do not block.
  auto* far = Circle({500, 0, 0}, 10);
  Blocker({500, 0.5f, 0}, {1, 1, 1}, 0);
  Step();
  // The point comes back unchanged, although a cube on layer 0 stands right on it.
  EXPECT_EQ(far->GetUnoccupiedPosition({500, 0, 0}, 0.5f), engine::Vector3(500, 0, 0));
}

TEST_F(PickerWorld, DyingArmedCharacterDropsACopyOfItsWeapon) {
  Circle({0, 0, 0}, 10);
  manager->roles = {{Role::Sword, 1}, {Role::Hunter, 1}};
  manager->Spawn();
  ASSERT_EQ(manager->WeaponPickers().size(), 2u);
  // Makes room for exactly one drop. Each role had one picker, so the one that remains tells which
  // role was freed: if a sword is left, freed is Hunter.
  manager->WeaponPickers().front()->Clean();
  Role freed = manager->WeaponPickers().empty() ? Role::Sword : manager->WeaponPickers().front()->GetRole() == Role::Sword ? Role::Hunter : Role::Sword;
  engine::GameObject* held = engine::Instantiate(freed == Role::Sword ? &sword : &bow);
  ASSERT_TRUE(WeaponPickers::spawn);
  // The point is about 28 units from the centre, outside the circle of radius 10: a drop with a
  // given position is not tied to a spawner's area.
  WeaponPickers::spawn(freed, held, {20, 0, 20});
  ASSERT_EQ(manager->WeaponPickers().size(), 2u);
  WeaponPicker* dropped = manager->WeaponPickers().back();
  EXPECT_EQ(dropped->GetRole(), freed);
  EXPECT_EQ(dropped->transform()->position(), engine::Vector3(20, 0, 20));
  EXPECT_EQ(dropped->Model()->sourcePrefab, held->sourcePrefab);
  EXPECT_NE(dropped->Model(), held);  // the character keeps its own
  std::vector<engine::Transform*> listed;
  WeaponPickers::list(listed);
  EXPECT_EQ(listed.size(), 2u);
  // The level is full now: a further drop is refused.
  EXPECT_EQ(manager->SpawnWeaponPicker(freed, held, engine::Vector3(25, 0, 25)), nullptr);
}

TEST_F(PickerWorld, LevelPlacesPickersAfterItsWeaponTime) {
  Circle({0, 0, 0}, 10);
  manager->roles = {{Role::Sword, 2}};
  level->weaponPickerManager = manager;
  // The level must wait 1 second before it places pickers by itself; the test does not call Spawn.
  // The checks at 0.8 and 1.3 seconds lie on either side of that.
  difficulty.weaponSpawnTime.value = 1.0f;
  difficulty.weaponSpawnTime.maxValue = 1.0f;
  gm->StartCurrentLevel();
  StepSeconds(0.8f);
  EXPECT_TRUE(manager->WeaponPickers().empty());
  StepSeconds(0.5f);
  EXPECT_EQ(manager->WeaponPickers().size(), 2u);
}

}  // namespace
}  // namespace game::testing
