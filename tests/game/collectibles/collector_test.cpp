// The collector: stacking by amount and by duration with lazy expiry, the stack limit, the
// pick-up search, gold and keys for the player only, and protecting effects that overlap.
#include <cstdio>
#include <fstream>
#include <string>

#include "collectibles_fixture.h"
#include "engine/diag/event_log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/render/renderers.h"
#include "game/characters/skin_changer.h"
#include "game/collectibles/resource_processors.h"

namespace game::testing {
namespace {

using T = CollectibleType;

// Puts a character's Collector through its stacks, its protecting effects and its pick-up search,
// then follows the life of the pick-ups themselves. The stack tests call AddResource directly,
// move time with Advance and read the totals; the search tests place pick-ups near the holder at
// (20, 0, 20), run a frame and call Collect by hand. The holder starts as an ordinary character,
// and tests make it the player where that changes the outcome. PanicTest adds a pick-up that can
// flee.
class CollectorTest : public CollectiblesFixture {
 protected:
  void SetUp() override {
    CollectiblesFixture::SetUp();
    holder = MakeCharacter("Holder", {20, 0, 20}, false);
    collector = holder->GetCollector();
  }
  Character* holder = nullptr;
  Collector* collector = nullptr;
};

TEST_F(CollectorTest, UnlimitedStackMultipliesWhileTheNewestRunsThenExpiresLazily) {
  // In order: the kind, an amount of 3, a duration of 2 s, and a stack limit where 0 means
  // unlimited.
  const CollectibleResource boost(T::Speed, 3, 2, 0);
  ASSERT_TRUE(collector->AddResource(boost));
  Advance(1.0f);
  ASSERT_TRUE(collector->AddResource(boost));
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 6.0f);
  // At 2.5 s the first, ended at 2, still counts because the second runs until 3: 2 × 3 = 6.
  Advance(1.5f);  // the first has run out, but the newest still counts both
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 6.0f);
  // Expired entries stay in the stack as long as the newest one runs.
  EXPECT_EQ(collector->GetProcessors(boost).size(), 2u);
  Advance(1.0f);  // both expired: dropped on this read
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 0.0f);
  EXPECT_TRUE(collector->GetProcessors(boost).empty());
  EXPECT_FLOAT_EQ(collector->GetResource(T::Shield), 0.0f);
}

// Different amounts make separate stacks, so the limit of 1 applies to each and 2 + 4 = 6.
// Removing by kind clears both.
TEST_F(CollectorTest, DistinctResourcesOfOneKindAddUp) {
  ASSERT_TRUE(collector->AddResource({T::ReduceDetectRange, 2, 5, 1}));
  ASSERT_TRUE(collector->AddResource({T::ReduceDetectRange, 4, 5, 1}));
  EXPECT_FLOAT_EQ(collector->GetResource(T::ReduceDetectRange), 6.0f);
  EXPECT_TRUE(collector->RemoveResource(T::ReduceDetectRange));
  EXPECT_FLOAT_EQ(collector->GetResource(T::ReduceDetectRange), 0.0f);
}

TEST_F(CollectorTest, SingleStackRefusesAnEarlierEndAndRestartsOnALaterOne) {
  ASSERT_TRUE(collector->AddResource({T::ReduceDetectRange, 5, 4, 1}));
  Advance(1.0f);
  // Ends at 1 + 2 = 3 s, before the running one's 4 s: refused and wasted.
  EXPECT_FALSE(collector->AddResource({T::ReduceDetectRange, 5, 2, 1}));
  // The reference stays in use across the replacement below. It is looked up with a duration of 4
  // and later shows the 6 s effect, so duration does not make a separate stack.
  auto& stack = collector->GetProcessors({T::ReduceDetectRange, 5, 4, 1});
  ASSERT_EQ(stack.size(), 1u);
  // Copied out now, because the entry itself is about to be replaced.
  float first = stack.back()->TimeCollected();
  // Ends at 1 + 6 = 7 s: replaces the running one.
  EXPECT_TRUE(collector->AddResource({T::ReduceDetectRange, 5, 6, 1}));
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_GT(stack.back()->TimeCollected(), first);
  EXPECT_FLOAT_EQ(collector->GetResource(T::ReduceDetectRange), 5.0f);
  // At 6 s: the first would have ended at 4, the replacement runs until 7.
  Advance(5.0f);  // past the first one's end, inside the replacement's
  EXPECT_FLOAT_EQ(collector->GetResource(T::ReduceDetectRange), 5.0f);
}

// A duration of -1 never ends, so even an offer of 1000 s ends earlier and is refused.
TEST_F(CollectorTest, ALastingEffectWithLimitOneIsNeverReplaced) {
  ASSERT_TRUE(collector->AddResource({T::Speed, 2, -1, 1}));
  Advance(0.5f);
  EXPECT_FALSE(collector->AddResource({T::Speed, 2, 1000, 1}));
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 2.0f);
}

// The expired entry still fills the stack when the second offer comes. That offer only clears it
// away and is itself lost; the third one starts the effect.
TEST_F(CollectorTest, AFullStackWithAnExpiredTopDropsItAndRefusesThisOnce) {
  const CollectibleResource r(T::Speed, 2, 1, 1);
  ASSERT_TRUE(collector->AddResource(r));
  EXPECT_TRUE(collector->IsFullStack(r));
  Advance(1.5f);
  EXPECT_FALSE(collector->AddResource(r));
  EXPECT_TRUE(collector->GetProcessors(r).empty());
  EXPECT_TRUE(collector->AddResource(r));  // the next one starts normally
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 2.0f);
}

TEST_F(CollectorTest, RemoveAndResetEndEffects) {
  const CollectibleResource r(T::Speed, 2, 10, 0);
  // Removing something that was never added reports false.
  EXPECT_FALSE(collector->RemoveResource(CollectibleResource(T::Shield, 1, 1, 1)));
  collector->AddResource(r);
  collector->AddResource(r);
  // Removes the whole stack: both copies are gone, not just the newest.
  EXPECT_TRUE(collector->RemoveResource(r));
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 0.0f);
  collector->AddResource(r);
  collector->AddResource({T::ReduceDetectRange, 1, 10, 0});
  collector->Reset();
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 0.0f);
  EXPECT_FLOAT_EQ(collector->GetResource(T::ReduceDetectRange), 0.0f);
}

// ---- protection ----

TEST_F(CollectorTest, OneProtectionEndingLeavesTheOthersRunning) {
  // Shield for 3 s (real time), invisibility for 1 s: the invisibility's end must not make
  // the character killable while the shield still runs.
  auto* barrier = engine::GameObject::Create("Barrier", holder->transform());
  // Off to begin with, so that its being active can only come from the shield.
  barrier->SetActive(false);
  holder->protectionBarrier = barrier;
  ASSERT_TRUE(collector->AddResource({T::Shield, 1, 3, 1}));
  EXPECT_TRUE(barrier->activeSelf());
  ASSERT_TRUE(collector->AddResource({T::Invisible, 1, 1, 1}));
  EXPECT_FALSE(holder->CanDie());
  // At 1.5 s: the invisibility ended at 1, the shield runs until 3.
  Advance(1.5f);
  EXPECT_FLOAT_EQ(collector->GetResource(T::Invisible), 0.0f);
  EXPECT_FALSE(holder->CanDie()) << "the shield still protects";
  Advance(2.0f);
  EXPECT_TRUE(holder->CanDie());
  EXPECT_FALSE(barrier->activeSelf());
  // Each effect gave back exactly the protection it took; a count left above zero would keep the
  // character from dying.
  EXPECT_EQ(collector->ProtectionCount(), 0);
}

// Both effects last 30 s and no time passes, so only the removals can release the protection, one
// effect at a time.
TEST_F(CollectorTest, ClearingAShieldEarlyReleasesItsProtection) {
  ASSERT_TRUE(collector->AddResource({T::Shield, 1, 30, 1}));
  ASSERT_TRUE(collector->AddResource({T::Invisible, 1, 30, 1}));
  collector->RemoveResource(T::Invisible);
  EXPECT_FALSE(holder->CanDie());
  collector->RemoveResource(T::Shield);
  EXPECT_TRUE(holder->CanDie());
}

// The first effect runs from 0 to 2 s, the second from 1 to 3 s. The checks at 2.5 and 3.5 s show
// that the first one's end must not bring the body back.
TEST_F(CollectorTest, InvisibilityHidesAnAIAndOnlyTheNewestOfAStackShowsItAgain) {
  auto* body = engine::GameObject::Create("Body", holder->transform());
  auto* rend = body->AddComponent<engine::MeshRenderer>();
  const CollectibleResource inv(T::Invisible, 1, 2, 0);
  ASSERT_TRUE(collector->AddResource(inv));
  EXPECT_FALSE(rend->enabled());
  Advance(1.0f);
  ASSERT_TRUE(collector->AddResource(inv));
  Advance(1.5f);  // the first one's end
  EXPECT_FALSE(rend->enabled()) << "the newer effect still owns the look";
  EXPECT_FALSE(holder->CanDie());
  Advance(1.0f);
  EXPECT_TRUE(rend->enabled());
  EXPECT_TRUE(holder->CanDie());
}

TEST_F(CollectorTest, AWeaponModelTakenUpWhileInvisibleIsHiddenAndShownAgain) {
  holder->skinChanger = holder->gameObject()->AddComponent<SkinChanger>();
  ASSERT_TRUE(collector->AddResource({T::Invisible, 1, 1, 1}));
  auto* sword = engine::GameObject::Create("Sword", holder->transform());
  auto* rend = sword->AddComponent<engine::MeshRenderer>();
  // The sword's renderer did not exist when the effect began, so it can only be hidden through
  // this event.
  holder->skinChanger->WeaponChanged.Invoke(holder->skinChanger, sword);
  EXPECT_FALSE(rend->enabled());
  Advance(1.5f);
  EXPECT_TRUE(rend->enabled());
}

TEST_F(CollectorTest, ThePlayerSeesItselfThroughTheSeeThroughMaterial) {
  holder->SetPlayer(true);
  auto* body = engine::GameObject::Create("Body", holder->transform());
  auto* rend = body->AddComponent<engine::MeshRenderer>();
  // A copy, so it still holds the original materials after the effect has swapped them.
  auto own = rend->sharedMaterials();
  ASSERT_TRUE(collector->AddResource({T::Invisible, 1, 1, 1}));
  // Unlike an AI's, the player's renderer stays on and only its material changes.
  EXPECT_TRUE(rend->enabled());
  ASSERT_EQ(rend->sharedMaterials().size(), 1u);
  EXPECT_EQ(rend->sharedMaterials()[0], InvisibleResourceProcessor::InvisibleMaterial());
  Advance(1.5f);
  EXPECT_EQ(rend->sharedMaterials(), own);
}

TEST_F(CollectorTest, StealthHidesWhileStandingStillAndEndsOnDeath) {
  ASSERT_TRUE(collector->AddResource({T::Stealth, 5, 5, 1}));
  auto& stack = collector->GetProcessors({T::Stealth, 5, 5, 1});
  ASSERT_EQ(stack.size(), 1u);
  auto* stealth = dynamic_cast<StealthResourseProcessor*>(stack.back().get());
  ASSERT_NE(stealth, nullptr);
  EXPECT_TRUE(stealth->IsEquipped());
  // Only the event is raised and the holder is not killed, so the effect must end by listening to
  // it.
  Character::OnDie.Invoke(holder, nullptr);
  EXPECT_FALSE(stealth->IsEquipped());
  EXPECT_TRUE(holder->CanDie());
  // A second pick-up while stealth runs only counts.
  ASSERT_TRUE(collector->AddResource({T::Stealth, 5, 8, 0}));
  auto& second = collector->GetProcessors({T::Stealth, 5, 8, 0});
  EXPECT_FALSE(dynamic_cast<StealthResourseProcessor*>(second.back().get())->IsEquipped());
}

// ---- the search ----

TEST_F(CollectorTest, TakesTheNearestWithinReachFirst) {
  // Both are within the reach of 1.5, at 1.2 and 0.5. The farther one is placed first, so order of
  // creation cannot explain the result.
  Collectible* far = Place(gold, {21.2f, 0, 20});
  Collectible* near = Place(speed, {20.5f, 0, 20});
  // A frame runs between placing and searching in these tests, so the search meets the pick-ups
  // where they were put.
  Step();
  collector->Collect();
  EXPECT_FALSE(near->IsAlive());
  EXPECT_TRUE(far->IsAlive());
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 3.0f);
  collector->Collect();
  EXPECT_FALSE(far->IsAlive());
}

TEST_F(CollectorTest, ThePlayerReachesHalfAUnitFurtherThanOthers) {
  // Radius 0.5: the player reaches 2.0, any other character 1.5.
  Collectible* c = Place(speed, {21.8f, 0, 20});
  Step();
  collector->Collect();
  EXPECT_TRUE(c->IsAlive());
  holder->SetPlayer(true);
  collector->Collect();
  EXPECT_FALSE(c->IsAlive());
}

// At 0.3 the pick-up is within anyone's reach, so only its player-only mark can hold the AI back;
// it stays there for the player.
TEST_F(CollectorTest, AnAIWalksOverAPlayerOnlyPickup) {
  Collectible* c = Place(playerOnly, {20.3f, 0, 20});
  Step();
  collector->Collect();
  EXPECT_TRUE(c->IsAlive());
  holder->SetPlayer(true);
  collector->Collect();
  EXPECT_FALSE(c->IsAlive());
}

TEST_F(CollectorTest, ManyOverlappingPickupsGoOneASearch) {
  std::vector<Collectible*> all;
  // The last one lies 11 × 0.05 = 0.55 away, so all are within reach from the first search on.
  for (int i = 0; i < 12; ++i) all.push_back(Place(speed, {20.0f + 0.05f * static_cast<float>(i), 0, 20}));
  Step();
  for (int round = 1; round <= 12; ++round) {
    collector->Collect();
    int alive = 0;
    for (Collectible* c : all) alive += c->IsAlive();
    ASSERT_EQ(alive, 12 - round);
  }
  // Twelve times 3. Hardly any time passes, so none of the 5 s effects has run out.
  EXPECT_FLOAT_EQ(collector->GetResource(T::Speed), 36.0f);
}

TEST_F(CollectorTest, GoldAndKeysReachTheProfileOnlyForThePlayer) {
  Profile* profile = gm->GetProfile();
  int coins = profile->GetGold(), keys = profile->GetKey();
  Place(gold, {20.2f, 0, 20});
  Place(key, {20, 0, 20.2f});
  Step();
  collector->Collect();
  // Called twice because one search takes one pick-up.
  collector->Collect();
  EXPECT_EQ(profile->GetGold(), coins);
  EXPECT_EQ(profile->GetKey(), keys);
  EXPECT_FALSE(gm->GetDataLevel().isKeyCollected);
  holder->SetPlayer(true);
  // A fresh pair for the player; the amounts, 10 gold and 1 key, come from the fixture's
  // parameters.
  Place(gold, {20.2f, 0, 20});
  Place(key, {20, 0, 20.2f});
  Step();
  collector->Collect();
  collector->Collect();
  EXPECT_EQ(profile->GetGold(), coins + 10);
  EXPECT_EQ(profile->GetKey(), keys + 1);
  EXPECT_TRUE(gm->GetDataLevel().isKeyCollected);
}

// 2.5 becomes 2 and 3.5 becomes 4, 6 in all. Rounding halves up would give 7, cutting them off 5.
TEST_F(CollectorTest, RoundingOfGoldIsToTheNearestEven) {
  holder->SetPlayer(true);
  Profile* profile = gm->GetProfile();
  int coins = profile->GetGold();
  collector->AddResource({T::Gold, 2.5f, -1, 0});
  collector->AddResource({T::Gold, 3.5f, -1, 0});
  EXPECT_EQ(profile->GetGold(), coins + 2 + 4);
}

TEST_F(CollectorTest, EachTakenResourceWritesAPickupLine) {
  std::string path = std::string(HH_BINARY_DIR) + "/collectibles_events.jsonl";
  ASSERT_TRUE(engine::EventLog::Open(path));
  Place(speed, {20.2f, 0, 20});
  Step();
  collector->Collect();
  // Closed before reading, so that the lines are in the file.
  engine::EventLog::Close();
  std::ifstream in(path);
  std::string line, found;
  while (std::getline(in, line))
    if (line.find("\"pickup\"") != std::string::npos) found = line;
  // Removed before the checks, so a failing one does not leave the file behind.
  std::remove(path.c_str());
  ASSERT_FALSE(found.empty());
  auto j = nlohmann::json::parse(found);
  EXPECT_EQ(j["character"], "Holder");
  EXPECT_EQ(j["kind"], "Speed");
  EXPECT_TRUE(j["amount"].is_number());
  EXPECT_EQ(j["amount"].get<float>(), 3.0f);
}

// ---- pick-up life ----

TEST_F(CollectorTest, ARespawningPickupComesBackAfterItsTime) {
  CollectibleParameter back = speed;
  back.canRespawn = true;
  back.respawnTime = 1.0f;
  pickupPrefabs.push_back(std::make_unique<PickupPrefab>("back", &back));
  // The pool looks for a template by its parameter, so this one has to be known before Place asks
  // for it.
  gm->collectibleTemplates.push_back(pickupPrefabs.back().get());
  Collectible* c = Place(back, {20.2f, 0, 20});
  int disappeared = 0;
  // The subscription is kept in a variable, so that it lasts through the collection.
  auto sub = c->OnDisappear.Subscribe([&](Collectible*) { ++disappeared; });
  Step();
  collector->Collect();
  EXPECT_FALSE(c->IsAlive());
  EXPECT_EQ(disappeared, 1);
  Advance(1.2f);
  EXPECT_TRUE(c->IsAlive());
}

TEST_F(CollectorTest, TheFirstSpawnDelayCountsFromThePlayPhase) {
  Collectible* c = Place(speed, {5, 0, 5});
  c->DelayedSpawn(1.0f);
  EXPECT_FALSE(c->IsAlive());
  // Twice the delay passes in the lobby without effect, so waiting there does not use it up.
  Advance(2.0f);  // still in the lobby
  EXPECT_FALSE(c->IsAlive());
  gm->GameStateController()->ChangeState(GameState::IN_GAME);
  Advance(0.5f);
  EXPECT_FALSE(c->IsAlive());
  // 1.2 s into the play phase, past the delay of 1 s.
  Advance(0.7f);
  EXPECT_TRUE(c->IsAlive());
}

// ---- the fleeing pick-up ----

class PanicTest : public CollectorTest {
 protected:
  // The fields are set between BeginBuild and EndBuild, so the pick-up is complete when its
  // building ends. Without a character it gets no agent either and cannot run.
  PanicCollectible* MakePanic(bool withCharacter, engine::Vector3 at) {
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("Panic");
    go->transform()->set_position(at);
    go->layer = engine::LayerMask::NameToLayer("Collectibles");
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size({0.1f, 0.1f, 0.1f});
    if (withCharacter) go->AddComponent<engine::NavMeshAgent>();
    auto* p = go->AddComponent<PanicCollectible>();
    p->parameter = &speed;
    if (withCharacter) p->character = holder;
    rt->EndBuild(go);
    return p;
  }
};

TEST_F(PanicTest, RunsAwayFromTheNearestCharacterInRange) {
  // Baked before the pick-up is made, because its agent needs a mesh to stand on.
  BakeFloor();
  PanicCollectible* p = MakePanic(true, {0, 0, 0});
  ASSERT_NE(p->Agent(), nullptr);
  p->Respawn();
  Character* chaser = MakeCharacter("Chaser", {-4, 0, 0}, false);
  // Leaves the chaser as the only character in the level's list, so it is the only possible
  // threat.
  level->characters = {chaser};
  Step();
  EXPECT_EQ(p->FindThreat(), chaser);
  // Asked repeatedly, since the direction may vary. The chaser stands at x = -4, so a positive x
  // means away from it.
  for (int i = 0; i < 20; ++i) {
    engine::Vector3 d = p->GetRunDirection(chaser->transform()->position());
    EXPECT_GT(d.x, 0.0f) << "runs away, within 90 degrees";
  }
  // Called by hand, so the new destination can be read straight away.
  p->OnUpdate();
  engine::Vector3 dest = p->Agent()->destination();
  EXPECT_GT(dest.x, 0.5f);
  // A character holding 10 or more of reduced detection is not noticed.
  chaser->GetCollector()->AddResource({T::ReduceDetectRange, 10, 30, 1});
  EXPECT_EQ(p->FindThreat(), nullptr);
  p->GetCollected(nullptr);
  // Once taken, the pick-up must not go on walking.
  EXPECT_FALSE(p->Agent()->enabled());
}

TEST_F(PanicTest, WithoutACharacterItIsAPlainPickup) {
  PanicCollectible* p = MakePanic(false, {20.3f, 0, 20});
  p->Respawn();
  Step();
  p->OnUpdate();  // no agent, no runner: nothing happens
  EXPECT_EQ(p->Agent(), nullptr);
  collector->Collect();
  EXPECT_FALSE(p->IsAlive());
}

}  // namespace
}  // namespace game::testing
