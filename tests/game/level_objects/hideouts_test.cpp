// The ambusher and the teaser: characters borrowed from the pool, each running its own
// machine in play, behind a portal's doors.
#include <gtest/gtest.h>

#include <algorithm>

#include "../collectibles/collectibles_fixture.h"
#include "engine/core/transform.h"
#include "game/game/collectible_container.h"
#include "game/characters/skin_changer.h"
#include "game/game/role_data.h"
#include "game/level_objects/ambusher.h"
#include "game/level_objects/portal_opener.h"
#include "game/level_objects/teaser.h"
#include "game/player_data/profile.h"

namespace game::testing {
namespace {

/// Counts the attacks asked of it, whether or not a weapon carries them out.
class CountingCharacter : public Character {
 public:
  // The count goes up before the base class runs, so an attack that comes to nothing for lack of a
  // weapon is still recorded.
  void Attack() override {
    ++attacks;
    Character::Attack();
  }
  int attacks = 0;
};

class CountingPrefab : public CharacterPrefab {
 public:
  using CharacterPrefab::CharacterPrefab;
  // The smallest figure that works as a character: an eye with a camera at 1.6 units, and the
  // counting component added last, once the eye is in place.
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id(), parent);
    auto* eye = engine::GameObject::Create("Eye", go->transform());
    eye->transform()->set_localPosition({0, 1.6f, 0});
    eye->AddComponent<PerspectiveCamera>();
    go->AddComponent<CountingCharacter>();
    return go;
  }
};

/// A figure drawn as a hunter whatever it is renewed as, with a hand to hold a model in.
class HunterCharacter : public CountingCharacter {
 public:
  // The role is set after the base class has renewed the character, so Hunter has the last word
  // whatever role the renewal picked.
  void Renew(bool isResetCollector) override {
    CountingCharacter::Renew(isResetCollector);
    SetRole(Role::Hunter);
  }
};

class HunterPrefab : public CharacterPrefab {
 public:
  using CharacterPrefab::CharacterPrefab;
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id(), parent);
    auto* eye = engine::GameObject::Create("Eye", go->transform());
    eye->transform()->set_localPosition({0, 1.6f, 0});
    eye->AddComponent<PerspectiveCamera>();
    // The hand hangs two levels below the model, as in a jointed figure, and the skin changer sits
    // on the model and is linked by hand. The test of the held bow needs both.
    auto* model = engine::GameObject::Create("Model", go->transform());
    auto* arm = engine::GameObject::Create("ArmR", model->transform());
    engine::GameObject::Create("HandR", arm->transform());
    auto* c = go->AddComponent<HunterCharacter>();
    c->skinChanger = model->AddComponent<SkinChanger>();
    return go;
  }
};

// Builds an empty object under the given name. That is enough for a weapon when a test asks only
// which prefab it came from.
class ModelOnly : public engine::Prefab {
 public:
  // `id_` is inherited, so it has to be assigned in the body and cannot stand in the initializer
  // list.
  explicit ModelOnly(std::string id) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override { return engine::GameObject::Create(id_, parent); }
};

// Parameters and pickup prefabs are members because the teasers and the game manager hold plain
// pointers to them, which must stay valid for the whole test.
class Hideouts : public LevelFixture {
 protected:
  /// The pool's character templates.
  virtual std::unique_ptr<CharacterPrefab> Template(int i) { return std::make_unique<CountingPrefab>("c" + std::to_string(i)); }
  void SetUp() override {
    LevelFixture::SetUp();
    prefabs.clear();
    // Template is virtual and called from SetUp, not from a constructor, so a derived fixture's
    // version is the one that fills the pool.
    for (int i = 0; i < 4; ++i) prefabs.push_back(Template(i));
    gold = MakeParameter({{CollectibleType::Gold, 10, -1, 0}});
    key = MakeParameter({{CollectibleType::Key, 1, -1, 0}});
    for (const CollectibleParameter* p : {&gold, &gold, &key})
      pickups.push_back(std::make_unique<PickupPrefab>("pickup" + std::to_string(pickups.size()), p));
    MakeLevel(3, 1, 120);
    for (auto& p : pickups) gm->collectibleTemplates.push_back(p.get());
    auto* go = engine::GameObject::Create("NavFloor");
    auto* s = go->AddComponent<engine::NavMeshSource>();
    s->center = {0, -0.5f, 0};
    // The box is 1 unit high around y = -0.5, which puts its top at y = 0. It reaches 40 units
    // each way from the origin, so the hideouts at 20 and 30 stand on walkable ground.
    s->size = {80, 1, 80};
    s->walkable = true;
    ASSERT_TRUE(engine::NavMeshSystem::Get()->Bake());
  }
  template <class T>
  T* Hideout(const std::string& name, engine::Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    auto* portal = go->AddComponent<PortalOpener>();
    T* t = go->AddComponent<T>();
    // The portal is linked before the next Step, and the hideout sets itself up during the frames
    // after that.
    t->portalOpener = portal;
    return t;
  }
  void Play() {
    gm->StartCurrentLevel();
    StepUntil(GameState::IN_GAME);
  }
  int32_t State32(int32_t s) { return s; }
  // Adding a half rounds to the nearest frame at 60 a second. Plain truncation could lose a frame
  // whenever the product lands just below a whole number.
  void Advance(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

  CollectibleParameter gold, key;
  std::vector<std::unique_ptr<PickupPrefab>> pickups;
};

TEST_F(Hideouts, AmbusherPeeksHidesWhenSomeoneNearsAndStrikesWithinReach) {
  Ambusher* ambusher = Hideout<Ambusher>("Ambusher", {30, 0, 30});
  Step(2);
  ASSERT_TRUE(ambusher->IsSetUp());
  auto* c = dynamic_cast<CountingCharacter*>(ambusher->GetCharacter());
  ASSERT_NE(c, nullptr);
  // Armed like any character of its role.
  const auto& armed = Ambusher::ARMED_ROLES;
  EXPECT_NE(std::find(std::begin(armed), std::end(armed), c->GetRole()), std::end(armed));
  // The character is already borrowed and armed, but its machine stays without a state until play
  // begins.
  EXPECT_EQ(ambusher->CurrentState(), FSM::NO_STATE);
  Play();
  EXPECT_EQ(ambusher->CurrentState(), State32(static_cast<int32_t>(Ambusher::State::Checking)));
  EXPECT_FALSE(c->CanDie());
  // Nobody within sight: it keeps peeking.
  Advance(3.0f);
  EXPECT_EQ(ambusher->CurrentState(), static_cast<int32_t>(Ambusher::State::Checking));
  EXPECT_EQ(c->attacks, 0);
  // Someone comes within reach: it drops back, then jumps out and strikes.
  Character* walker = level->Characters()[1];
  // Three units from the ambusher along x, which is within its reach. The states then follow in
  // order: Ambushing at 0.2 s, Attacking at 0.7 s, and a single blow struck by 1.1 s.
  walker->transform()->set_position({33, 0, 30});
  Advance(0.2f);
  EXPECT_EQ(ambusher->CurrentState(), static_cast<int32_t>(Ambusher::State::Ambushing));
  Advance(0.5f);
  EXPECT_EQ(ambusher->CurrentState(), static_cast<int32_t>(Ambusher::State::Attacking));
  EXPECT_TRUE(c->CanKill());
  Advance(0.4f);
  EXPECT_EQ(c->attacks, 1);
  Advance(ambusher->attackTime);
  EXPECT_EQ(ambusher->CurrentState(), static_cast<int32_t>(Ambusher::State::Ambushing));
  // The hide's quick close was kept through the opening: the doors end shut.
  walker->transform()->set_position({0, 0, 0});
  // The walker has been moved far off, so no new attack can open the doors again while they shut.
  Advance(1.0f);
  EXPECT_FALSE(ambusher->portalOpener->IsOpen());
}

TEST_F(Hideouts, KilledTeaserPaysItsCoinsAndScattersItsPickUpsButOthersDeathsDoNot) {
  Teaser* teaser = Hideout<Teaser>("Teaser", {20, 0, 20});
  teaser->coinAmount = 25;
  teaser->chanceToShowUp = 1;
  teaser->collectibleParameters = {&gold, &gold, nullptr};
  Step(2);
  Play();
  Character* c = teaser->GetCharacter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(teaser->CurrentState(), static_cast<int32_t>(Teaser::State::Taunt));
  EXPECT_FALSE(c->CanKill());
  const int goldBefore = gm->GetProfile()->GetGold();
  const size_t dropsBefore = level->collectibles.size();
  // OnDie is shared by all characters, so the teaser hears of this death too and has to compare
  // the victim with its own character before paying anything.
  Character::OnDie.Invoke(level->Characters()[1], nullptr);
  EXPECT_EQ(gm->GetProfile()->GetGold(), goldBefore);
  EXPECT_EQ(level->collectibles.size(), dropsBefore);
  Advance(1.0f);
  // Die is refused while a character cannot die, so this is checked first; a failure then points
  // at the teaser's state and not at the reward.
  ASSERT_TRUE(c->CanDie());
  ASSERT_TRUE(c->Die(nullptr));
  EXPECT_EQ(gm->GetProfile()->GetGold(), goldBefore + 25);
  ASSERT_EQ(level->collectibles.size(), dropsBefore + 2);  // the missing parameter is skipped
  Collectible* drop = level->collectibles.back().Get();
  EXPECT_FALSE(drop->isAlive);  // in the air
  Advance(1.1f);
  EXPECT_TRUE(drop->isAlive);
  // The hideout's position is subtracted and height left out, so the distance is measured along
  // the ground. A drop has to land near the scatter circle, not just anywhere inside it.
  engine::Vector3 p = drop->transform()->position() - engine::Vector3(20, 0, 20);
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), Teaser::SCATTER_RADIUS, 0.3f);
}

TEST_F(Hideouts, TeasersKeyGoesThroughTheLevelsOneKeyGrant) {
  Teaser* teaser = Hideout<Teaser>("Teaser", {20, 0, 20});
  teaser->chanceToShowUp = 1;
  teaser->collectibleParameters = {&key};
  Step(2);
  Play();
  // The level's one key is already granted elsewhere: the teaser drops none.
  bool granted = false;
  // A single request may be turned down, so it is repeated until one is granted. The limit of 200
  // keeps a level that grants none from hanging the test.
  for (int i = 0; i < 200 && !granted; ++i) granted = level->RequestKeySpawn();
  ASSERT_TRUE(granted);
  const size_t before = level->collectibles.size();
  Advance(1.0f);
  // The death itself is asserted, since a teaser that had not died would also drop no key and the
  // count below would prove nothing.
  ASSERT_TRUE(teaser->GetCharacter()->Die(nullptr));
  size_t keys = 0;
  for (size_t i = before; i < level->collectibles.size(); ++i) keys += level->collectibles[i]->IsKeyCollectible();
  EXPECT_EQ(keys, 0u);
}

TEST_F(Hideouts, TeaserSleepsWithNoChanceToShowUpAndCannotDieThere) {
  Teaser* teaser = Hideout<Teaser>("Teaser", {20, 0, 20});
  teaser->chanceToShowUp = 0;
  Step(2);
  Play();
  EXPECT_EQ(teaser->CurrentState(), static_cast<int32_t>(Teaser::State::Sleeping));
  // Five more seconds show that the choice to sleep holds and is not drawn again into an
  // appearance.
  Advance(5.0f);
  EXPECT_EQ(teaser->CurrentState(), static_cast<int32_t>(Teaser::State::Sleeping));
  EXPECT_FALSE(teaser->GetCharacter()->Die(nullptr));
}

class HunterHideouts : public Hideouts {
 protected:
  std::unique_ptr<CharacterPrefab> Template(int i) override { return std::make_unique<HunterPrefab>("h" + std::to_string(i)); }
  void SetUp() override {
    // The base set-up has to come first, because it creates the game manager's level and fills the
    // pool through the overridden Template.
    Hideouts::SetUp();
    for (auto& r : roles) gm->roleDatas.push_back(&r);
    // The two roles get different weapons, so a model looked up under the wrong role would show as
    // the wrong prefab. The array is handed over in index order, which keeps each entry at its
    // role's number.
    roles[static_cast<int>(Role::Hunter)].weapons = {&bow};
    roles[static_cast<int>(Role::Sword)].weapons = {&sword};
  }
  RoleData roles[5];
  ModelOnly bow{"bow"}, sword{"sword"};
};

TEST_F(HunterHideouts, ATeaserDrawnAsAHunterHoldsABow) {
  Teaser* teaser = Hideout<Teaser>("Teaser", {20, 0, 20});
  // Play is never started here: the weapon must be in hand as soon as the teaser has borrowed its
  // character.
  Step(2);
  Character* c = teaser->GetCharacter();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetRole(), Role::Hunter);
  ASSERT_NE(c->skinChanger->weapon, nullptr);
  // The prefab's address is compared and not its name, so only a model built from this very bow
  // passes.
  EXPECT_EQ(c->skinChanger->weapon->sourcePrefab, &bow);
}

}  // namespace
}  // namespace game::testing
