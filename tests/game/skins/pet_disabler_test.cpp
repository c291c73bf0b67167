#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/collider.h"
#include "game/characters/pet_controller.h"
#include "game/characters/zombie_disabler.h"
#include "game/foundation/fsm_state.h"
#include "game/game/game_fsm.h"
#include "skins_fixture.h"

namespace game::testing {
namespace {

/// A pet as the content templates make it: a PetController on the root.
class PetPrefab : public engine::Prefab {
 public:
  explicit PetPrefab(std::string id) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    go->AddComponent<PetController>();
    return go;
  }
};

class PetTest : public SkinsFixture {
 protected:
  void SetUp() override {
    SkinsFixture::SetUp();
    auto* floor = engine::GameObject::Create("NavFloor");
    auto* s = floor->AddComponent<engine::NavMeshSource>();
    // Centred at -0.5 and one unit high, the box has its top at y = 0, where the figures stand; it
    // reaches 30 units each way along x and z.
    s->center = {0, -0.5f, 0};
    s->size = {60, 1, 60};
    s->walkable = true;
    // The floor has to exist before the bake, and the bake has to be done before a pet's agent
    // looks for a path.
    ASSERT_TRUE(engine::NavMeshSystem::Get()->Bake());
    for (int i = 0; i < 6; ++i) pets.push_back(std::make_unique<PetPrefab>("pet" + std::to_string(i)));
    // The storage gets plain pointers while the pets vector keeps ownership, so the prefabs last
    // until the fixture itself is destroyed.
    for (auto& p : pets) storage->Pets.push_back(p.get());
  }
  std::vector<std::unique_ptr<PetPrefab>> pets;
};

TEST_F(PetTest, APetIsMadeForItsIdOnlyAndReplacedWhenTheIdChanges) {
  Figure f = Make("Owner", Role::Human);
  // -1 means no pet; other ids index the storage's list, so 2 gives the prefab named "pet2".
  f.character->InitPet(-1);
  EXPECT_EQ(f.character->petController, nullptr);
  f.character->InitPet(2);
  PetController* pet = f.character->petController;
  ASSERT_NE(pet, nullptr);
  EXPECT_EQ(pet->Id(), 2);
  EXPECT_EQ(pet->gameObject()->name, "pet2");
  EXPECT_EQ(pet->owner, f.character);
  // Path finding only: the pet moves and turns itself.
  ASSERT_NE(pet->navMeshAgent, nullptr);
  EXPECT_FALSE(pet->navMeshAgent->updatePosition);
  EXPECT_FALSE(pet->navMeshAgent->updateRotation);
  f.character->InitPet(2);
  EXPECT_EQ(f.character->petController, pet);  // same id keeps the pet
  // The weak reference turns false once the object is gone, whereas the raw pointer would dangle
  // after the switch to id 5.
  engine::Ref<engine::GameObject> old(pet->gameObject());
  f.character->InitPet(5);
  rt->Step(0.02f);
  EXPECT_FALSE(old);
  ASSERT_NE(f.character->petController, nullptr);
  EXPECT_EQ(f.character->petController->Id(), 5);
}

TEST_F(PetTest, TheFollowPointLiesInTheHalfCircleBehindTheOwnerAndHoldsForTwoSeconds) {
  Figure f = Make("Owner", Role::Human);
  // Turned away from the default heading, so an offset computed in world axes instead of from the
  // owner's facing would fail.
  f.character->transform()->set_rotation(engine::Quaternion::Euler(0, 90, 0));  // facing +x
  engine::Vector3 forward = f.character->transform()->forward();
  f.character->InitPet(0);
  PetController* pet = f.character->petController;
  ASSERT_NE(pet, nullptr);
  for (int seed = 0; seed < 30; ++seed) {
    engine::Random::InitState(static_cast<uint32_t>(seed));
    // A spent counter forces a new draw; with time left the call would return the held offset and
    // the seed would not matter.
    pet->offsetTimeCounter = 0;
    engine::Vector3 o = pet->GetOffsetPositionTowardOwner();
    EXPECT_NEAR(o.magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(o.y, 0, 1e-6f);
    // -90 .. +89 degrees around "behind": never in front of the owner.
    EXPECT_LE(engine::Vector3::Dot(o.normalized(), forward), 1e-4f);
    EXPECT_FLOAT_EQ(pet->offsetTimeCounter, 2.0f);
  }
  // The last draw left two seconds on the counter, and five steps of 0.1 use up half a second, so
  // the very same offset must come back.
  engine::Vector3 held = pet->offsetLastPosition;
  for (int i = 0; i < 5; ++i) rt->Step(0.1f);
  EXPECT_EQ(pet->GetOffsetPositionTowardOwner(), held);
}

TEST_F(PetTest, ALeftBehindPetRunsFasterUpToTheCap) {
  Figure f = Make("Owner", Role::Human);
  f.character->InitPet(1);
  PetController* pet = f.character->petController;
  ASSERT_NE(pet, nullptr);
  EXPECT_FLOAT_EQ(f.character->Speed(), 10.0f);
  EXPECT_FLOAT_EQ(pet->Speed(), 10.0f);  // max(owner 10, own 8)
  // The base speed 10 is scaled by distance / 6 and capped at 20: 3 units give 5, 6 give 10, 12
  // give 20, and 60 would give 100 but stays at 20.
  struct Case {
    float distance, speed;
  } cases[] = {{12, 20}, {3, 5}, {6, 10}, {60, 20}};
  for (const Case& c : cases) {
    pet->transform()->set_position({0, 0, -c.distance});
    pet->navMeshAgent->Warp({0, 0, -c.distance});
    // The warp lands on the mesh surface, a hair off the floor.
    float d = engine::Vector3::Distance(pet->transform()->position(), f.character->transform()->position());
    ASSERT_NEAR(d, c.distance, 0.05f);
    // Update is called directly, because a full step could also move the pet and change the
    // distance the speed came from.
    pet->Update();
    // The formula is checked tightly with the measured distance, the round figure from the table
    // loosely.
    EXPECT_NEAR(pet->navMeshAgent->speed, std::min(10 * d / 6, 20.0f), 1e-4f) << c.distance;
    EXPECT_NEAR(pet->navMeshAgent->speed, c.speed, 0.05f) << c.distance;
  }
}

TEST_F(PetTest, APetFollowsItsOwnerAcrossTheFloor) {
  Figure f = Make("Owner", Role::Human);
  f.character->InitPet(3);
  PetController* pet = f.character->petController;
  ASSERT_NE(pet, nullptr);
  // A new pet starts near its owner, who stands at the origin: 3 units of offset and a little
  // slack.
  EXPECT_LE(engine::Vector3::Distance(pet->transform()->position(), {0, 0, 0}), 3.2f);
  f.character->transform()->set_position({15, 0, 10});
  float start = engine::Vector3::Distance(pet->transform()->position(), {15, 0, 10});
  // 120 steps of 0.05 make six seconds. The owner jumped about 18 units away, so the pet starts at
  // least 14 units behind.
  for (int i = 0; i < 120; ++i) rt->Step(0.05f);
  float end = engine::Vector3::Distance(pet->transform()->position(), {15, 0, 10});
  EXPECT_GT(start, 10.0f);
  EXPECT_LT(end, 4.5f);
  // The pet heads for a point 3 units from the owner, not for the owner, which is why the limit on
  // the end distance is 4.5 and not near zero.
  EXPECT_NEAR(engine::Vector3::Distance(pet->target, f.character->transform()->position()), 3.0f, 1e-3f);
}

// Pets are roots of their own: the scene may destroy the pet or its owner first.
TEST_F(PetTest, PetAndOwnerMayBeDestroyedInEitherOrder) {
  Figure a = Make("OwnerA", Role::Human);
  a.character->InitPet(0);
  ASSERT_NE(a.character->petController, nullptr);
  engine::Object::Destroy(a.character->petController->gameObject());
  rt->Step(0.02f);
  // The owner must not keep a pointer to the destroyed pet, since its own disable on the next line
  // would use it.
  EXPECT_EQ(a.character->petController, nullptr);
  a.character->gameObject()->SetActive(false);  // the owner's disable no longer reaches a dead pet

  Figure b = Make("OwnerB", Role::Human);
  b.character->InitPet(1);
  PetController* pet = b.character->petController;
  ASSERT_NE(pet, nullptr);
  engine::Ref<engine::GameObject> petRef(pet->gameObject());
  engine::Object::Destroy(b.character->gameObject());
  rt->Step(0.02f);
  // The pet is no child of its owner and does not go with the owner's hierarchy; it gets a second
  // step to be gone.
  rt->Step(0.02f);
  EXPECT_FALSE(petRef);
}

class ZombieDisablerTest : public SkinsFixture {
 protected:
  // Puts the collider on a child, so the zone has to find its way from the hitbox up to the
  // character's root.
  engine::Collider* BodyOf(Character* c) {
    auto* col = engine::GameObject::Create("Hitbox", c->transform());
    return col->AddComponent<engine::BoxCollider>();
  }
};

TEST_F(ZombieDisablerTest, ThePlayerDiesAndNobodyInsideTurnsIntoAZombie) {
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<ZombieDisabler>();
  Figure player = Make("Player", Role::Human, true);
  Figure ai = Make("AI", Role::Human);
  zone->OnTriggerEnter(BodyOf(ai.character));
  EXPECT_TRUE(ai.character->IsAlive());
  // A computer-controlled human stays alive but can no longer turn; the player loses both.
  EXPECT_FALSE(ai.character->CanTurnToZombie());
  zone->OnTriggerEnter(BodyOf(player.character));
  EXPECT_FALSE(player.character->IsAlive());
  EXPECT_FALSE(player.character->CanTurnToZombie());

  // Only roots tagged "Player" count.
  Figure other = Make("Untagged", Role::Human);
  other.character->gameObject()->tag = "Untagged";
  zone->OnTriggerEnter(BodyOf(other.character));
  EXPECT_TRUE(other.character->CanTurnToZombie());
  // A null collider must be ignored; getting past this call is the whole check.
  zone->OnTriggerEnter(nullptr);
}

TEST_F(ZombieDisablerTest, TheBlockerLeavesItsLayerDuringPreStartAndRevive) {
  GameFSM* fsm = gm->GameStateController();
  ASSERT_NE(fsm, nullptr);
  auto* blockerGo = engine::GameObject::Create("Blocker");
  blockerGo->layer = 11;
  auto* blocker = blockerGo->AddComponent<engine::BoxCollider>();
  // The blocker and its mask are assigned inside the build bracket, so they are in place when
  // EndBuild lets the zone make its two handlers.
  rt->BeginBuild();
  auto* zoneGo = engine::GameObject::Create("Zone");
  auto* zone = zoneGo->AddComponent<ZombieDisabler>();
  zone->blocker = blocker;
  // 1 << 11 is the bit of layer 11, the layer the blocker was given above.
  zone->blockerMask = 1 << 11;
  rt->EndBuild(zoneGo);
  ASSERT_NE(zone->preStartAction, nullptr);
  ASSERT_NE(zone->reviveAction, nullptr);
  // Compares addresses only, so it can be asked about a handler that no longer exists.
  auto listed = [](FSMState* s, FSMAction* a) {
    const auto& v = s->GetActions();
    return std::find(v.begin(), v.end(), a) != v.end();
  };
  EXPECT_TRUE(listed(fsm->prepareStartGameState, zone->preStartAction.get()));
  EXPECT_TRUE(listed(fsm->reviveGameState, zone->reviveAction.get()));
  // Both handlers work on the same blocker: entering moves it to layer 0, leaving puts back 11, so
  // the second starts from the same layer as the first.
  for (ZombieDisabler::ObstacleHandler* h : {zone->preStartAction.get(), zone->reviveAction.get()}) {
    h->OnEnter();
    EXPECT_EQ(blockerGo->layer, 0);
    h->OnExit();
    EXPECT_EQ(blockerGo->layer, 11);
  }
  // Kept for comparison after the zone is gone; it must not be dereferenced then. The zone owns
  // its handlers and the states hold plain pointers, so the zone has to take them off the lists
  // before it dies.
  FSMAction* pre = zone->preStartAction.get();
  engine::Object::Destroy(zoneGo);
  rt->Step(0.02f);
  EXPECT_FALSE(listed(fsm->prepareStartGameState, pre));
  // Here the check goes by name: whatever the revive state still lists must not be an obstacle
  // handler.
  EXPECT_TRUE(fsm->reviveGameState->GetActions().empty() ||
              std::none_of(fsm->reviveGameState->GetActions().begin(), fsm->reviveGameState->GetActions().end(),
                           [&](FSMAction* a) { return a->ToString() == "ZombieDisabler.ObstacleHandler"; }));
}

TEST_F(ZombieDisablerTest, WithoutABlockerNoHandlersAreAdded) {
  // Added outside a build bracket and with no blocker set, the zone has no layer to switch, so
  // both handlers stay null.
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<ZombieDisabler>();
  EXPECT_EQ(zone->preStartAction, nullptr);
  EXPECT_EQ(zone->reviveAction, nullptr);
}

}  // namespace
}  // namespace game::testing
