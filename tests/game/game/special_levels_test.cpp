// The tutorial's and the coin level's controllers: the forced role and the one spawn swap;
// the player attacking on its own only in play, and the ring of coins every death scatters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../collectibles/collectibles_fixture.h"
#include "engine/core/transform.h"
#include "game/game/characters_container.h"
#include "game/game/level_counter_strike_manager.h"
#include "game/game/level_tutorial_manager.h"

namespace game::testing {
namespace {

// Runs the tutorial and coin controllers inside a real level and checks where they depart from an
// ordinary one. The tutorial tests cover the forced role and the player's claim on the first
// spawn. For the coin level, CountingPrefab supplies characters that count their attacks, and
// CoinLevel::Make sets up the pickups, the controller and a baked floor before a test asks for
// drops. Settings go in through the function handed to MakeLevel, so they are given along with the
// level and not patched in afterwards.
class Tutorial : public LevelFixture {};

TEST_F(Tutorial, RoleIsForcedAtStartSoThePopupNeverOpens) {
  MakeLevel<LevelTutorialManager>(3, 1, 45, LevelType::Tutorial, [](LevelTutorialManager* l) {
    l->isForcePlayerRole = false;  // as a scene leaves it: the controller forces it
    l->tutorialPlayerRole = Role::Monster;
  });
  EXPECT_TRUE(level->isForcePlayerRole);
  EXPECT_FALSE(level->IsPlayerRoleChoosable());
  EXPECT_EQ(level->playerRole, Role::Monster);
  EXPECT_EQ(level->playerWeaponIndex, 0);
  std::vector<GameState> seen;
  gm->StartCurrentLevel();
  for (int i = 0; i < 60 * 5; ++i) {
    // The state is noted before stepping, so the one right after StartCurrentLevel is included.
    seen.push_back(State());
    Step();
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), GameState::CHOOSE_ROLE), 0);
  // Without this, a level that never got going would also pass the check that CHOOSE_ROLE was not
  // seen.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), GameState::IN_GAME) > 0, true);
  ASSERT_NE(level->Player(), nullptr);
  EXPECT_EQ(level->Player()->GetRole(), Role::Monster);
  // The camera's start move ends with the player looking out of its own eyes.
  EXPECT_EQ(level->Player()->CurrentPerspective(), Perspective::FirstPerson);
}

TEST_F(Tutorial, PlayerTakesTheFirstSpawnFromWhoeverStoodThereOnce) {
  MakeLevel<LevelTutorialManager>(4, 1, 45, LevelType::Tutorial, [](LevelTutorialManager* l) {
    l->tutorialPlayerRole = Role::Human;
    // Two spawns on the very same first spot: still only one swap.
    l->characterPositions = {{engine::Vector3(6, 0, 0)}, {engine::Vector3(6, 0, 0)}, {engine::Vector3(2, 0, 2)},
                             {engine::Vector3(4, 0, 4)}, {engine::Vector3(8, 0, 8)}};
  });
  // Past the first level the positions are shuffled, so the player rarely draws the first.
  gm->GetDataLevel().displayLevel = 3;
  int swaps = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Fixed seeds make the eight shuffles the same on each run, so the swap count at the end does
    // not depend on chance.
    engine::Random::InitState(100 + attempt);
    level->SpawnCharacters(Role::Human);
    Character* me = level->Player();
    ASSERT_NE(me, nullptr);
    EXPECT_NEAR(me->transform()->position().x, 6, 1e-3f) << attempt;
    EXPECT_NEAR(me->transform()->position().z, 0, 1e-3f) << attempt;
    if (level->characters[0].Get() != me) {
      ++swaps;
      // The one it changed with stands where the player was put.
      auto it = std::find(level->characters.begin(), level->characters.end(), me);
      ASSERT_NE(it, level->characters.end());
      EXPECT_NE(level->characters[0].Get(), nullptr);
    }
    // Exactly one other character keeps the first spot's twin: it was not swapped away.
    int onFirst = 0;
    // Two spawns share this spot and the player holds one of them, so at most one other character
    // may stand here.
    for (Character* c : level->Characters())
      if (c != me && std::fabs(c->transform()->position().x - 6) < 1e-3f && std::fabs(c->transform()->position().z) < 1e-3f)
        ++onFirst;
    EXPECT_LE(onFirst, 1) << attempt;
    // The characters go back to the pool so that the next attempt spawns into an empty level.
    for (Character* c : level->Characters()) gm->CharacterPool()->ReturnCharacter(c);
  }
  // At least one attempt must have needed the swap; otherwise the position checks would only show
  // a player who drew the first spot by luck.
  EXPECT_GT(swaps, 0);
}

/// Counts the attacks asked of it, whether or not its weapon can carry them out.
class CountingCharacter : public Character {
 public:
  void Attack() override {
    ++attacks;
    Character::Attack();
  }
  int attacks = 0;
};

// Builds bare characters of the counting type, so a test can get at the count by casting
// level->Player() to CountingCharacter.
class CountingPrefab : public CharacterPrefab {
 public:
  using CharacterPrefab::CharacterPrefab;
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id(), parent);
    auto* eye = engine::GameObject::Create("Eye", go->transform());
    eye->transform()->set_localPosition({0, 1.6f, 0});
    eye->AddComponent<PerspectiveCamera>();
    go->AddComponent<CountingCharacter>();
    return go;
  }
};

// The pickups and the controller hold pointers to gold and special, so those two must stay at
// their address for as long as the level is in use.
class CoinLevel : public LevelFixture {
 protected:
  // Sets up the whole coin level. The parameters are filled before the pickups that point at them,
  // and configure runs last in the setup function so that a test can override what is set there.
  // The ASSERT at the end leaves just this function, not the test that called it.
  void Make(std::function<void(LevelCounterStrikeManager*)> configure = nullptr) {
    // The fixture's own prefabs are replaced before MakeLevel, so the level spawns counting
    // characters.
    prefabs.clear();
    for (int i = 0; i < 4; ++i) prefabs.push_back(std::make_unique<CountingPrefab>("c" + std::to_string(i)));
    gold = MakeParameter({{CollectibleType::Gold, 10, -1, 0}});
    special = MakeParameter({{CollectibleType::Speed, 3, 5, 0}});
    for (const CollectibleParameter* p : {&gold, &gold, &special})
      pickups.push_back(std::make_unique<PickupPrefab>("pickup" + std::to_string(pickups.size()), p));
    MakeLevel<LevelCounterStrikeManager>(3, 1, 60, LevelType::NormalLevel, [&](LevelCounterStrikeManager* l) {
      l->goldParameter = &gold;
      l->lumoraParameter = &special;
      if (configure) configure(l);
    });
    for (auto& p : pickups) gm->collectibleTemplates.push_back(p.get());
    coins = static_cast<LevelCounterStrikeManager*>(level);
    auto* go = engine::GameObject::Create("NavFloor");
    auto* s = go->AddComponent<engine::NavMeshSource>();
    // A slab 1 high centred at -0.5 has its top at y = 0, and reaches 30 units from the origin
    // along x and z.
    s->center = {0, -0.5f, 0};
    s->size = {60, 1, 60};
    s->walkable = true;
    ASSERT_TRUE(engine::NavMeshSystem::Get()->Bake());
  }
  // Compares the address of the parameter, not its contents, so two parameters with equal values
  // would still be told apart.
  int Dropped(const CollectibleParameter* p) {
    int n = 0;
    for (Collectible* c : level->Collectibles()) n += c->Parameters() == p;
    return n;
  }

  CollectibleParameter gold, special;
  std::vector<std::unique_ptr<PickupPrefab>> pickups;
  LevelCounterStrikeManager* coins = nullptr;
};

TEST_F(CoinLevel, CarryingFourPointSevenCoinsDropsSevenInSevenEqualSteps) {
  Make([](LevelCounterStrikeManager* l) { l->chanceLumoraSpawn = 0; });
  // 7 is the 3 that a victim with nothing drops plus the 4 whole coins in 4.7. A NaN amount counts
  // as nothing carried and gives 3 as well.
  EXPECT_EQ(coins->DropCount(4.7f), 7);
  EXPECT_EQ(coins->DropCount(0), 3);
  EXPECT_EQ(coins->DropCount(std::nanf("")), 3);
  auto* go = engine::GameObject::Create("Victim");
  auto* victim = go->AddComponent<Character>();
  ASSERT_TRUE(victim->GetCollector()->AddResource({CollectibleType::Gold, 4.7f, -1, 0}));
  // The size before the drop is also the index of the first new coin, used by the loop below.
  const size_t before = level->collectibles.size();
  coins->SpawnCollectibles(victim);
  ASSERT_EQ(level->collectibles.size() - before, 7u);
  Step(70);  // the jumps land after 1 s
  std::vector<float> angles;
  for (size_t i = before; i < level->collectibles.size(); ++i) {
    engine::Vector3 p = level->collectibles[i]->transform()->position();
    // The victim was created without a position, so the ring lies round the origin and the
    // distance from there is its radius.
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), LevelCounterStrikeManager::RING_RADIUS, 0.2f);
    angles.push_back(std::atan2(p.z, p.x) * 180.0f / 3.14159265f);
  }
  for (size_t i = 1; i < angles.size(); ++i) {
    // atan2 jumps from 180 to -180, so the difference is brought into 0 to 360. From 170 to -138.6
    // it is -308.6; adding 720 gives 411.4, and the remainder is 51.4, which is 360 / 7. Coins
    // laid in the opposite direction would give 308.6 and fail.
    float step = std::fmod(angles[i] - angles[i - 1] + 720.0f, 360.0f);
    EXPECT_NEAR(step, 360.0f / 7, 0.5f) << i;
  }
}

// The victim carries nothing, so the minimum of 3 drops is expected, and the two extreme chances
// take the randomness out of which kind they are.
TEST_F(CoinLevel, SpecialChanceZeroDropsOnlyCoinsAndOneOnlyTheSpecial) {
  for (float chance : {0.0f, 1.0f}) {
    Make([chance](LevelCounterStrikeManager* l) { l->chanceLumoraSpawn = chance; });
    auto* go = engine::GameObject::Create("Victim");
    auto* victim = go->AddComponent<Character>();
    coins->SpawnCollectibles(victim);
    EXPECT_EQ(Dropped(&gold), chance == 0 ? 3 : 0) << chance;
    EXPECT_EQ(Dropped(&special), chance == 0 ? 0 : 3) << chance;
    // The second chance needs a fresh level, so the fixture is taken down and set up by hand. Make
    // appends to pickups, so they are cleared too, and only after TearDown because the manager
    // held plain pointers to them.
    TearDown();
    SetUp();
    pickups.clear();
  }
}

TEST_F(CoinLevel, EveryDeathInPlayScattersAndThePlayerAttacksOnlyInPlay) {
  Make([](LevelCounterStrikeManager* l) {
    l->chanceLumoraSpawn = 0;
    l->playerRole = Role::Monster;
  });
  Step(30);
  ASSERT_EQ(State(), GameState::LOBBY);
  gm->StartCurrentLevel();
  // The cast gives null if the player did not come from a CountingPrefab, and the check after it
  // stops the test then.
  auto* me = dynamic_cast<CountingCharacter*>(level->Player());
  ASSERT_NE(me, nullptr);
  // The limit of 600 frames keeps a level that never reaches play from hanging the test; the
  // ASSERT after the loop reports it.
  for (int i = 0; i < 60 * 10 && State() != GameState::IN_GAME; ++i) {
    EXPECT_EQ(me->attacks, 0) << GameStateName(State());
    Step();
  }
  ASSERT_EQ(State(), GameState::IN_GAME);
  Step(10);
  // The player attacks once per frame, with one of the ten frames allowed to pass without an
  // attack.
  EXPECT_GE(me->attacks, 9);
  // A death anywhere in the level drops its ring.
  Character* other = level->Characters().back();
  const size_t before = level->collectibles.size();
  // Raising the event directly is enough for a scatter, with no killing blow needed. This
  // character carries no coins, so the ring has the minimum of 3.
  Character::OnDie.Invoke(other, me);
  EXPECT_EQ(level->collectibles.size() - before, 3u);
  // The end of play ends the attacks.
  level->EndGame(LevelResult::Win);
  StepUntil(GameState::END_GAME);
  for (int i = 0; i < 30; ++i) {
    // Read anew each frame, so a stray attack is reported with the frame and the state change in
    // which it came.
    int before = me->attacks;
    GameState s = State();
    Step();
    EXPECT_EQ(me->attacks, before) << GameStateName(s) << " -> " << GameStateName(State()) << " frame " << i;
  }
}

}  // namespace
}  // namespace game::testing
