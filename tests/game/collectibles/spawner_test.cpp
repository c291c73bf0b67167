// Spawner shapes: where each places its pick-ups and how it names them, the one-item row,
// reuse of placed pick-ups, the manager's gathering and the level map's markers.
#include <cmath>

#include "collectibles_fixture.h"
#include "game/collectibles/collectible_spawners.h"
#include "game/game/level_marker.h"

namespace game::testing {
namespace {

class SpawnerTest : public CollectiblesFixture {
 protected:
  // Creates an object of the given name and position and puts the spawner on it. The parameter
  // points at the fixture's gold, so it must outlive the spawner; a test wanting another kind
  // overwrites the pointer afterwards.
  template <class S>
  S* MakeSpawner(const std::string& name, engine::Vector3 at, engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent);
    go->transform()->set_position(at);
    auto* s = go->AddComponent<S>();
    s->collectibleParameter = &gold;
    return s;
  }
  // Compares x and z only, so a difference in height does not fail a placement check.
  static void ExpectNear(engine::Vector3 a, engine::Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
  }
};

// Eight points on a full circle lie 45° apart. A maximum angle of 90° is inclusive, so 0°, 45° and
// 90° remain: three pick-ups, not eight. With centre (2, 3) and radius 4 they land at (6, 3),
// about (4.83, 5.83), and (2, 7).
TEST_F(SpawnerTest, RingStopsAtItsMaxAngleAndNamesBySpawner) {
  auto* s = MakeSpawner<CircleOutlineSpawner>("Ring", {2, 0, 3});
  s->amount = 8;
  s->radius = 4;
  s->maxAngle = 90;
  auto got = s->GetCollectible();
  ASSERT_EQ(got.size(), 3u);
  // Sine and cosine of 45° are both the square root of one half, so the middle point is offset
  // equally in x and z.
  const float h = 4.0f * std::sqrt(0.5f);
  ExpectNear(got[0]->transform()->position(), {6, 0, 3});
  ExpectNear(got[1]->transform()->position(), {2 + h, 0, 3 + h});
  ExpectNear(got[2]->transform()->position(), {2, 0, 7});
  EXPECT_EQ(got[0]->gameObject()->name, "Ring 0");
  EXPECT_EQ(got[2]->gameObject()->name, "Ring 2");
}

// N points leave N - 1 gaps: five over 8 units step by 2, two sit on the ends. One point has no
// gap to divide by and must land on the start. Unlike the ring, a row names its pick-ups after the
// kind, not after the spawner object.
TEST_F(SpawnerTest, RowPlacesBothEndsAndEvenSteps) {
  auto* a = engine::GameObject::Create("A");
  auto* b = engine::GameObject::Create("B");
  a->transform()->set_position({0, 0, 1});
  b->transform()->set_position({8, 0, 1});
  struct Case {
    int amount;
    std::vector<float> xs;
  } cases[] = {{5, {0, 2, 4, 6, 8}}, {2, {0, 8}}, {1, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // A fresh spawner for each case, since one that has already placed its pick-ups hands back the
    // same ones and would ignore the new amount.
    auto* s = MakeSpawner<LineSpawner>("Row", {});
    s->amount = c.amount;
    s->startPoint = a->transform();
    s->endPoint = b->transform();
    auto got = s->GetCollectible();
    ASSERT_EQ(got.size(), c.xs.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ExpectNear(got[i]->transform()->position(), {c.xs[i], 0, 1});
      EXPECT_EQ(got[i]->gameObject()->name, "Gold " + std::to_string(i));
    }
  }
}

// Only the start is set. The missing end must give an empty list, not a row towards nowhere or a
// list of nulls.
TEST_F(SpawnerTest, RowWithoutBothEndsPlacesNothing) {
  auto* s = MakeSpawner<LineSpawner>("Row", {});
  s->startPoint = s->transform();
  EXPECT_TRUE(s->GetCollectible().empty());
}

// Scattered positions are not predictable, so the test checks bounds and counts instead of exact
// places. Twenty points each give a wrong bound a fair chance to show.
TEST_F(SpawnerTest, ScattersStayInsideTheirShape) {
  auto* disc = MakeSpawner<CircleSpawner>("Disc", {5, 0, 5});
  disc->amount = 20;
  disc->radius = 3;
  auto* rect = MakeSpawner<RectangleSpawner>("Rect", {-5, 0, 0});
  rect->amount = 20;
  rect->size = {4, 0, 2};
  auto inDisc = disc->GetCollectible();
  ASSERT_EQ(inDisc.size(), 20u);
  for (size_t i = 0; i < inDisc.size(); ++i) {
    engine::Vector3 p = inDisc[i]->transform()->position();
    EXPECT_LE((p - engine::Vector3(5, 0, 5)).magnitude(), 3.0f + 1e-3f);
    EXPECT_EQ(inDisc[i]->gameObject()->name, "Gold " + std::to_string(i));
  }
  auto inRect = rect->GetCollectible();
  ASSERT_EQ(inRect.size(), 20u);
  for (Collectible* c : inRect) {
    engine::Vector3 p = c->transform()->position();
    // The size is the full extent, not the half: 4 by 2 around (-5, 0) allows 2 units either way
    // in x and 1 in z.
    EXPECT_LE(std::abs(p.x + 5), 2.0f + 1e-3f);
    EXPECT_LE(std::abs(p.z), 1.0f + 1e-3f);
  }
}

// The first call places the pick-up and later calls return the same list. Spawn is the way to
// place anew: it hands the old pick-up back to the pool before taking one out.
TEST_F(SpawnerTest, GettingTwiceReusesAndSpawningAgainReturnsToThePool) {
  auto* s = MakeSpawner<DirectSpawner>("Single", {3, 0, 4});
  auto first = s->GetCollectible();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_NE(first[0], nullptr);
  EXPECT_EQ(first[0]->gameObject()->name, "Gold");
  ExpectNear(first[0]->transform()->position(), {3, 0, 4});
  EXPECT_EQ(s->GetCollectible(), first);
  s->Spawn();
  // The old one went back to the pool and came straight out again.
  EXPECT_EQ(s->GetCollectible()[0], first[0]);
  // Nothing is left waiting: the one pick-up that was returned is the one now in use. A count of 1
  // would mean that Spawn took a new object while the old one lay idle.
  EXPECT_EQ(gm->CollectiblePool()->AvailableCount(&gold), 0u);
}

// A point off the walkable mesh is moved to the nearest mesh if that is close enough, otherwise it
// is left out. The two rings lie on either side of that limit.
TEST_F(SpawnerTest, OnTheMeshPointsWithoutMeshNearbyAreDropped) {
  BakeFloor();  // 40 x 40 around the origin
  auto* s = MakeSpawner<CircleOutlineSpawner>("Ring", {0, 0, 0});
  s->amount = 4;
  s->radius = 40;  // 0° and 90° fall 20 units off the floor's edge; more than 15 away
  auto got = s->GetCollectible();
  // A dropped point leaves no null entry behind, so callers can use each element of the result
  // without a check.
  EXPECT_TRUE(got.empty());
  auto* near = MakeSpawner<CircleOutlineSpawner>("Near", {0, 0, 0});
  near->amount = 4;
  near->radius = 25;  // 5 units off the edge: snapped onto it
  auto snapped = near->GetCollectible();
  ASSERT_EQ(snapped.size(), 4u);
  // The floor ends at 20, so the first point, computed at x = 25, must have moved inwards. The
  // extra half unit allows for the mesh edge not matching the floor edge exactly.
  EXPECT_LE(std::abs(snapped[0]->transform()->position().x), 20.0f + 0.5f);
}

// One single spawner and a ring of two give three pick-ups, in the order the spawners were added
// under the root.
TEST_F(SpawnerTest, ManagerConcatenatesInSpawnerOrder) {
  auto* root = engine::GameObject::Create("Spawners");
  auto* one = MakeSpawner<DirectSpawner>("One", {1, 0, 0}, root->transform());
  auto* row = MakeSpawner<CircleOutlineSpawner>("Two", {0, 0, 0}, root->transform());
  row->amount = 2;
  row->radius = 1;
  auto* m = root->AddComponent<CollectibleSpawnerManager>();
  // Called once both children exist, because the gathered list is what GetCollectibles walks
  // through.
  m->FindSpawners();
  ASSERT_EQ(m->collectibleSpawners.size(), 2u);
  auto all = m->GetCollectibles();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], one->collectible);
  EXPECT_EQ(all[1]->gameObject()->name, "Two 0");
}

// Four markers give three pick-ups: the weapon marker is not a collectible kind and is passed over
// without leaving a gap, so Speed moves up to index 2.
TEST_F(SpawnerTest, LevelMapMarkersBecomeTheLevelsPickups) {
  rt->BeginBuild();
  auto* markers = engine::GameObject::Create("Markers");
  struct Spot {
    const char* kind;
    engine::Vector3 at;
  } spots[] = {{"Gold", {1, 0, 1}}, {"Key", {2, 0, 2}}, {"WeaponPicker", {3, 0, 3}}, {"Speed", {4, 0, 4}}};
  for (const Spot& s : spots) {
    auto* go = engine::GameObject::Create(std::string(s.kind) + "_m", markers->transform());
    go->transform()->set_position(s.at);
    go->AddComponent<LevelMarker>()->kind = s.kind;
  }
  rt->EndBuild(markers);
  // With no spawner manager the level takes its pick-ups from the markers. The list is emptied
  // too, so that the count below covers only this call.
  level->collectibleSpawnerManager = nullptr;
  level->collectibles.clear();
  level->SpawnCollectibles();
  const auto& got = level->Collectibles();
  ASSERT_EQ(got.size(), 3u);
  // Compared by address: the pick-up must use the fixture's own parameter object, not just an
  // equal one.
  EXPECT_EQ(got[0]->Parameters(), &gold);
  EXPECT_EQ(got[1]->Parameters(), &key);
  EXPECT_EQ(got[2]->Parameters(), &speed);
  ExpectNear(got[1]->transform()->position(), {2, 0, 2});
  for (Collectible* c : got) EXPECT_TRUE(c->IsAlive());
}

// Both pick-ups are placed and listed but start out not alive, for different reasons: the key
// because it was already collected, the other because its first delay has not run out.
TEST_F(SpawnerTest, AKeyTakenOnAnEarlierVisitStaysHiddenAndDelayedOnesWait) {
  // The delay is part of parameter equality, so this copy no longer matches the speed template and
  // needs a template of its own in the pool's list.
  CollectibleParameter late = speed;
  late.delayFirstSpawnTime = 1.0f;
  pickupPrefabs.push_back(std::make_unique<PickupPrefab>("late", &late));
  gm->collectibleTemplates.push_back(pickupPrefabs.back().get());
  auto* root = engine::GameObject::Create("Spawners");
  MakeSpawner<DirectSpawner>("Key", {1, 0, 0}, root->transform())->collectibleParameter = &key;
  MakeSpawner<DirectSpawner>("Late", {2, 0, 0}, root->transform())->collectibleParameter = &late;
  level->collectibleSpawnerManager = root->AddComponent<CollectibleSpawnerManager>();
  level->collectibleSpawnerManager->FindSpawners();
  // Must be set before the spawn below, which decides whether the key shows.
  gm->GetDataLevel().isKeyCollected = true;
  level->SpawnCollectibles();
  const auto& got = level->Collectibles();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0]->IsAlive());
  EXPECT_FALSE(got[1]->IsAlive());
  gm->GameStateController()->ChangeState(GameState::IN_GAME);
  // 1.2 seconds passes the delay of 1 second with some margin. The key must still be hidden
  // afterwards, which shows that waiting does not bring it back.
  Advance(1.2f);
  EXPECT_TRUE(got[1]->IsAlive());
  EXPECT_FALSE(got[0]->IsAlive());
}

}  // namespace
}  // namespace game::testing
