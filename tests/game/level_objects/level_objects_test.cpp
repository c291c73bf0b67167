// The hiding box's states and tweens, breakable props put back together, and the level key
// kept when it finds nowhere to drop.
#include <gtest/gtest.h>

#include "../collectibles/collectibles_fixture.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/collectibles/resource_processors.h"
#include "game/game/template_storage.h"
#include "game/level_objects/breakable_object.h"
#include "game/level_objects/stealth_box.h"
#include "game/weapons/weapon_base.h"

namespace game::testing {
namespace {

// Template built in code. Build makes a new object every time and raises built, so a test can tell
// a freshly made box from one the pool hands out again.
class BoxPrefab : public engine::Prefab {
 public:
  BoxPrefab() { id_ = "stealth_box"; }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    auto* box = go->AddComponent<StealthBox>();
    // The tests read these heights back as local y: 0.9 when closed and 2.6 when open, for a user
    // who is not the player.
    box->stealthPosition = {0, 0.9f, 0};
    box->normalPosition = {0, 2.6f, 0};
    ++built;
    return go;
  }
  mutable int built = 0;
};

// Reaches the level's protected set-up, as a level scene's first frame runs it.
struct LevelAccess : LevelManager {
  // C++ lets a derived class name a protected base member only through itself, hence
  // &LevelAccess::. The pointer is then applied to a plain LevelManager, with no cast.
  static void SetUp(LevelManager* l) { (l->*(&LevelAccess::SetUpEnvironment))(); }
};

struct KeyAccess : WeaponBase {
  static void Drop(engine::Vector3 at) { SpawnKey(at); }
};

class LevelObjects : public CollectiblesFixture {
 protected:
  // The storage points at the fixture's own prefab and is published as Instance before the Step,
  // so the template is in place when that frame runs.
  void SetUp() override {
    CollectiblesFixture::SetUp();
    auto* sgo = engine::GameObject::Create("Store");
    storage = sgo->AddComponent<TemplateStorage>();
    TemplateStorage::Instance = storage;
    storage->StealthBox = &prefab;
    Step();
  }
  void Seconds(float s) { Advance(s); }

  BoxPrefab prefab;
  TemplateStorage* storage = nullptr;
};

TEST_F(LevelObjects, BoxOpensOnItsUserThenClosesAndOpensOnceEach) {
  Character* c = MakeCharacter("Hider", {3, 0, 3}, false);
  StealthBox* box = StealthBox::Equip(c);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->User(), c);
  // A new box starts at zero scale and grows, so its size is checked only after 0.6 seconds, once
  // it has settled at 1.08.
  EXPECT_EQ(box->transform()->localScale(), engine::Vector3::zero());
  Seconds(0.6f);
  EXPECT_FALSE(box->IsInStealthMode());
  EXPECT_NEAR(box->transform()->localPosition().y, 2.6f, 1e-3f);
  EXPECT_NEAR(box->transform()->localScale().x, 1.08f, 1e-3f);

  box->EnterStealthMode();
  EXPECT_TRUE(box->IsInStealthMode());
  Seconds(0.1f);
  box->EnterStealthMode();  // already closed: the running drop goes on
  // 0.1 + 0.3 gives 0.4 seconds since the first call, the same time the reopening gets below. Had
  // the second call restarted the drop, only 0.3 seconds of it would have run by the checks.
  Seconds(0.3f);
  EXPECT_NEAR(box->transform()->localPosition().y, 0.9f, 1e-3f);
  EXPECT_NEAR(box->transform()->localScale().x, 1.38f, 1e-3f);

  box->DisableStealthMode();
  box->DisableStealthMode();
  EXPECT_FALSE(box->IsInStealthMode());
  Seconds(0.4f);
  EXPECT_NEAR(box->transform()->localPosition().y, 2.6f, 1e-3f);
  EXPECT_NEAR(box->transform()->localScale().x, 1.08f, 1e-3f);
}

TEST_F(LevelObjects, PlayersBoxSitsHigherOpenAndClosed) {
  struct Case { bool player; float open; float closed; };
  // The template is the same for both rows; for a player the open height goes from 2.6 to 3.1 and
  // the closed one from 0.9 to 1.0.
  for (Case k : {Case{false, 2.6f, 0.9f}, Case{true, 3.1f, 1.0f}}) {
    Character* c = MakeCharacter("Hider", {3, 0, 3}, k.player);
    StealthBox* box = StealthBox::Equip(c);
    ASSERT_NE(box, nullptr);
    Seconds(0.6f);
    EXPECT_NEAR(box->transform()->localPosition().y, k.open, 1e-3f) << k.player;
    box->EnterStealthMode();
    Seconds(0.4f);
    EXPECT_NEAR(box->transform()->localPosition().y, k.closed, 1e-3f) << k.player;
  }
}

TEST_F(LevelObjects, DespawnedBoxRisesAndShrinksForOneAndAHalfSecondsThenGoesBackToThePool) {
  Character* c = MakeCharacter("Hider", {3, 0, 3}, false);
  StealthBox* box = StealthBox::Equip(c);
  Seconds(0.6f);
  box->EnterStealthMode();
  // Despawning a closed box ends stealth at once, but the object stays active while it rises. The
  // waits bracket the 1.5 seconds: still active at 1.2, switched off by 1.7.
  box->Despawn();
  EXPECT_FALSE(box->IsInStealthMode());
  Seconds(1.2f);
  EXPECT_TRUE(box->gameObject()->activeSelf());
  EXPECT_GT(box->transform()->position().y, 2.6f);
  Seconds(0.5f);
  EXPECT_FALSE(box->gameObject()->activeSelf());
  // The pool hands the same box out again, open on its new user.
  Character* other = MakeCharacter("Other", {6, 0, 6}, false);
  StealthBox* again = StealthBox::Equip(other);
  EXPECT_EQ(again, box);
  // A count still at 1 shows that Equip reused the object instead of calling Build again.
  EXPECT_EQ(prefab.built, 1);
  EXPECT_EQ(again->User(), other);
  EXPECT_FALSE(again->IsDespawning());
}

TEST_F(LevelObjects, StealthPickUpEquipsABoxAndDeathTakesItAway) {
  Character* c = MakeCharacter("Hider", {3, 0, 3}, false);
  Collector* collector = c->GetCollector();
  ASSERT_TRUE(collector->AddResource({CollectibleType::Stealth, 5, 5, 1}));
  auto* stealth = dynamic_cast<StealthResourseProcessor*>(
      collector->GetProcessors({CollectibleType::Stealth, 5, 5, 1}).back().get());
  ASSERT_NE(stealth, nullptr);
  StealthBox* box = stealth->Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->User(), c);
  // The death event is raised by hand. The processor lets go of its box straight away, while the
  // box lives on to play its despawn, so the local pointer can still be read.
  Character::OnDie.Invoke(c, nullptr);
  EXPECT_EQ(stealth->Box(), nullptr);
  EXPECT_TRUE(box->IsDespawning());
}

TEST_F(LevelObjects, WithoutATemplateStealthStillWorksWithNoBox) {
  storage->StealthBox = nullptr;
  engine::LogCapture log;
  Character* c = MakeCharacter("Hider", {3, 0, 3}, false);
  EXPECT_EQ(StealthBox::Equip(c), nullptr);
  EXPECT_EQ(StealthBox::Equip(nullptr), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "no hiding-box template"));
}

TEST_F(LevelObjects, BreakableIsPutBackTogetherWhenEnabled) {
  auto* prop = engine::GameObject::Create("Pot");
  auto* col = prop->AddComponent<engine::BoxCollider>();
  auto* piece = engine::GameObject::Create("Shard", prop->transform());
  piece->transform()->set_localPosition({0.2f, 0.5f, 0});
  auto* rb = piece->AddComponent<engine::Rigidbody>();
  rb->set_isKinematic(true);
  auto* breakable = prop->AddComponent<BreakableObject>();
  // The piece gets its pose before the component is added and stepped, since that pose is what the
  // restore must bring back.
  Step();
  ASSERT_EQ(breakable->rigidbodies.size(), 1u);
  // Smashed: pieces loose, collider off.
  col->set_enabled(false);
  rb->set_isKinematic(false);
  rb->set_velocity({0, 4, 0});
  piece->transform()->set_localPosition({3, -1, 2});
  piece->transform()->set_localScale({0.1f, 0.1f, 0.1f});
  // Switching the prop off and on triggers the repair; nothing here resets the collider or the
  // piece by hand.
  prop->SetActive(false);
  prop->SetActive(true);
  EXPECT_TRUE(col->enabled());
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(rb->velocity(), engine::Vector3::zero());
  EXPECT_EQ(piece->transform()->localPosition(), engine::Vector3(0.2f, 0.5f, 0));
  EXPECT_EQ(piece->transform()->localScale(), engine::Vector3::one());
}

TEST_F(LevelObjects, LevelSetUpCollectsAndResetsTheScenesBreakables) {
  auto* prop = engine::GameObject::Create("Pot");
  auto* col = prop->AddComponent<engine::BoxCollider>();
  auto* breakable = prop->AddComponent<BreakableObject>();
  Step();
  // The collider goes off after the Step and the prop is not re-enabled, so it is the level's
  // set-up that must turn it back on.
  col->set_enabled(false);
  LevelAccess::SetUp(level);
  ASSERT_EQ(level->BreakableObjects().size(), 1u);
  EXPECT_EQ(level->BreakableObjects()[0], breakable);
  EXPECT_TRUE(col->enabled());
}

TEST_F(LevelObjects, KeyGrantIsKeptWhenTheKeyFindsNowhereToDrop) {
  // No navigation mesh here: no drop place anywhere.
  int drops = 0;
  WeaponBase::keyDropped = [&](engine::Vector3) { ++drops; };
  bool granted = false;
  // A request can be refused, so it is repeated until one is granted, with 200 tries as the bound.
  for (int i = 0; i < 200 && !granted; ++i) granted = level->RequestKeySpawn();
  ASSERT_TRUE(granted);
  KeyAccess::Drop({0, 0, 0});
  // The handler holds a reference to the local drops and keyDropped is static, so it must be
  // cleared before the test returns.
  WeaponBase::keyDropped = nullptr;
  EXPECT_EQ(drops, 0);
  EXPECT_FALSE(level->isKeyRequestAccepted);
  granted = false;
  for (int i = 0; i < 200 && !granted; ++i) granted = level->RequestKeySpawn();
  EXPECT_TRUE(granted);
}

}  // namespace
}  // namespace game::testing
