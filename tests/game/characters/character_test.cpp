// The character: speed rule, role changes, killing, and the zombie transformation's timings.
#include "character_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/mover_fsm.h"

namespace game::testing {
namespace {

// Checks a character's rules in a hand-built level: how speed is put together, when role changes
// and kills raise events, which bodies get pushed, and the timed change into a zombie. Each test
// calls MakeWorld first, so that role data and the 20 % AI bonus are in place before Make creates
// characters. The role and death events are static and fire for any character, so handlers count
// or filter what they need. Time passes only through StepSeconds, in steps of 0.05 s, so timed
// checks sit one step either side of the expected moment.
struct SpeedCase {
  const char* name;
  Role levelPlayerRole;
  Role role;
  bool isPlayer;
  float speedResource;
  float expected;
};

class SpeedRule : public CharacterWorld, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedRule, BonusGoesToTheAISideOppositeThePlayer) {
  const SpeedCase& sc = GetParam();
  MakeWorld();
  level->playerRole = sc.levelPlayerRole;
  Character* c = Make("C", {}, sc.role, sc.isPlayer);
  // The resource is added after the percentage: 7.2 + 3 = 10.2, where adding it first would give
  // 10.8. The sum stops at zero, as the -100 row shows.
  c->GetCollector()->SetResource(CollectibleType::Speed, sc.speedResource);
  EXPECT_FLOAT_EQ(c->Speed(), sc.expected) << sc.name;
}

// Human role speed 5, monster 6, AI bonus 20 % of the base speed.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeedRule,
    ::testing::Values(SpeedCase{"AI monster, human player", Role::Human, Role::Monster, false, 0, 7.2f},
                      SpeedCase{"AI human, human player", Role::Human, Role::Human, false, 0, 5.0f},
                      SpeedCase{"AI monster, monster player", Role::Monster, Role::Monster, false, 0, 6.0f},
                      SpeedCase{"AI human, monster player", Role::Monster, Role::Human, false, 0, 6.0f},
                      SpeedCase{"AI sword, monster player", Role::Monster, Role::Sword, false, 0, 6.0f},
                      SpeedCase{"monster player", Role::Monster, Role::Monster, true, 0, 6.0f},
                      SpeedCase{"player turned monster", Role::Human, Role::Monster, true, 0, 6.0f},
                      SpeedCase{"boost adds units", Role::Human, Role::Monster, false, 3, 10.2f},
                      SpeedCase{"never below zero", Role::Human, Role::Human, false, -100, 0.0f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(CharacterWorld, WithoutRoleDataSpeedIsTenPlusTheBonusAndHearingIsOne) {
  MakeWorld();
  // Has to come after MakeWorld, which fills this list. With no entry for the role, the 20 is
  // added whole, 10 + 20 = 30, instead of as a percentage, which would give 12.
  gm->roleDatas.clear();
  Character* c = Make("C", {}, Role::Monster);
  EXPECT_FLOAT_EQ(c->Speed(), 30.0f);  // 10 + the bonus taken as units
  EXPECT_FLOAT_EQ(c->HearingRadius(), 1.0f);
}

TEST_F(CharacterWorld, OverSpeedEffectShowsFromEightUnlessInvisible) {
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  c->overSpeedFX = engine::GameObject::Create("Fx");
  // The threshold applies to the Speed resource and not to the total: a human with 7.9 moves at
  // 12.9 or more and still shows no effect. Any row with Invisible at 1 stays hidden, even at 8.
  struct Case {
    float speed, invisible;
    bool shown;
  } cases[] = {{8, 0, true}, {7.9f, 0, false}, {8, 1, false}, {12, 0, true}};
  for (const Case& k : cases) {
    c->GetCollector()->SetResource(CollectibleType::Speed, k.speed);
    c->GetCollector()->SetResource(CollectibleType::Invisible, k.invisible);
    // Called for its side effect of switching overSpeedFX; the returned speed is not used.
    c->Speed();
    EXPECT_EQ(c->overSpeedFX->activeSelf(), k.shown) << k.speed << " " << k.invisible;
  }
}

TEST_F(CharacterWorld, SameRoleKeepsTheMachineAndRaisesNothing) {
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  int events = 0;
  // Subscribed after Make, so the role set during creation is not counted.
  auto sub = Character::OnRoleChanged.Subscribe([&](Character*, Role) { ++events; });
  IMovable* first = c->Mover();
  ASSERT_NE(first, nullptr);
  c->SetRole(Role::Human);
  EXPECT_EQ(c->Mover(), first);
  EXPECT_EQ(events, 0);
  c->SetRole(Role::Monster);
  EXPECT_NE(c->Mover(), first);
  EXPECT_EQ(events, 1);
}

TEST_F(CharacterWorld, KillIsRefusedForVictimsThatCannotDieAndForItself) {
  MakeWorld();
  Character* a = Make("A", {}, Role::Monster);
  Character* b = Make("B", {1, 0, 0}, Role::Human);
  int kills = 0;
  auto sub = Character::OnKill.Subscribe([&](Character*, Character*) { ++kills; });
  b->SetCanDie(false);
  EXPECT_FALSE(a->Kill(b));
  // The attacker is alive and a monster, so being its own victim is the reason left for the
  // refusal.
  EXPECT_FALSE(a->Kill(a));
  EXPECT_EQ(kills, 0);
  EXPECT_TRUE(b->IsAlive());
  // The refusals come first because the kill below is final: b stays dead for the rest of the
  // test.
  b->SetCanDie(true);
  EXPECT_TRUE(a->Kill(b));
  EXPECT_EQ(kills, 1);
  EXPECT_FALSE(b->IsAlive());
  EXPECT_FALSE(b->Die(nullptr));  // dead characters cannot die again
}

// A character walking into a zombie's collider (layer 13) shoves the zombie's body along the
// character's facing; a collider with no body, or a body on another layer, is left as it was.
struct BumpCase {
  const char* name;
  int layer;
  bool withBody;
  bool pushed;
};

class Bumping : public CharacterWorld, public ::testing::WithParamInterface<BumpCase> {};

TEST_P(Bumping, OnlyAZombieBodyIsPushed) {
  const BumpCase& bc = GetParam();
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  // Turns the character to face +x. A push along the world's default forward, +z, would then give
  // a visibly wrong velocity.
  c->transform()->set_rotation(engine::Quaternion::Euler(0, 90, 0));
  engine::Vector3 where = c->transform()->position(), facing = c->transform()->forward();
  auto* other = engine::GameObject::Create("Bumped");
  other->layer = bc.layer;
  other->transform()->set_position({1, 0, 0});
  engine::ControllerColliderHit hit;
  hit.collider = other->AddComponent<engine::BoxCollider>();
  hit.gameObject = other;
  engine::Rigidbody* body = nullptr;
  if (bc.withBody) {
    body = other->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
  }
  // The hit is built by hand and the handler called directly. No physics step runs, so the
  // velocity read afterwards is the one the handler set.
  c->OnControllerColliderHit(hit);
  if (body) {
    // For the zombie row this is about (30, 0, 0). The row without a body only checks that the
    // call leaves both objects as they were.
    engine::Vector3 expected = bc.pushed ? facing * 30.0f : engine::Vector3(0, 0, 0);
    EXPECT_NEAR(body->velocity().x, expected.x, 1e-3f) << bc.name;
    EXPECT_NEAR(body->velocity().y, expected.y, 1e-3f) << bc.name;
    EXPECT_NEAR(body->velocity().z, expected.z, 1e-3f) << bc.name;
  }
  // The bumping character itself is not moved, hurt or changed.
  EXPECT_EQ(c->transform()->position(), where) << bc.name;
  EXPECT_TRUE(c->IsAlive()) << bc.name;
  EXPECT_EQ(c->GetRole(), Role::Human) << bc.name;
  EXPECT_EQ(other->transform()->position(), engine::Vector3(1, 0, 0)) << bc.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Bumping,
                         ::testing::Values(BumpCase{"zombie with a body", 13, true, true},
                                           BumpCase{"zombie collider without a body", 13, false, false},
                                           BumpCase{"body on another layer", 0, true, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- zombie transformation ----

class ZombieRise : public CharacterWorld {
 protected:
  // The victim is created before the subscriptions, so its first role does not count as an event.
  // Both handlers compare against c because the events are shared by all characters.
  void SetUp() override {
    CharacterWorld::SetUp();
    MakeWorld();
    c = Make("Victim", {}, Role::Human);
    sub = Character::OnRoleChanged.Subscribe([this](Character* who, Role) { roleEvents += who == c; });
    deaths = Character::OnDie.Subscribe([this](Character* who, Character* killer) {
      if (who == c) diedWithKiller = killer, ++died;
    });
  }
  Character* c = nullptr;
  int roleEvents = 0, died = 0;
  // A marker that is never dereferenced. It differs from null, so a death without a killer can be
  // told apart from no death at all.
  Character* diedWithKiller = reinterpret_cast<Character*>(1);
  engine::Subscription sub, deaths;
};

// The role changes at 1 s and getting up starts at 2 s. The argument is the length of the last
// wait, not of the whole change: 1.0 ends it at 3 s, and 2.0 in the tests below at 4 s.
TEST_F(ZombieRise, FallsTurnsAndRisesOnTime) {
  c->ResurrectAsZombie(1.0f);
  EXPECT_EQ(c->GetZombieState(), ZombieState::Transforming);
  EXPECT_FALSE(c->CanMove());
  EXPECT_FALSE(c->CanDie());
  EXPECT_FALSE(c->CanKill());
  StepSeconds(0.95f);
  EXPECT_EQ(c->GetRole(), Role::Human);
  StepSeconds(0.1f);  // 1.05 s
  EXPECT_EQ(c->GetRole(), Role::Monster);
  EXPECT_EQ(c->GetZombieState(), ZombieState::Transforming);
  EXPECT_EQ(roleEvents, 1);
  StepSeconds(0.9f);  // 1.95 s
  EXPECT_FALSE(c->CanDie());
  StepSeconds(0.1f);  // 2.05 s
  EXPECT_EQ(c->GetZombieState(), ZombieState::GettingUp);
  // From here the victim can be killed again although it cannot move yet; movement and killing
  // return only with the Zombie state.
  EXPECT_TRUE(c->CanDie());
  EXPECT_FALSE(c->CanMove());
  EXPECT_EQ(c->Animator().TriggerCount("TransformToZombie"), 1);
  StepSeconds(0.9f);  // 2.95 s
  EXPECT_FALSE(c->CanMove());
  StepSeconds(0.1f);  // 3.05 s
  EXPECT_EQ(c->GetZombieState(), ZombieState::Zombie);
  EXPECT_TRUE(c->CanMove());
  EXPECT_TRUE(c->CanKill());
  EXPECT_EQ(roleEvents, 1);  // the second SetRole(Monster) is no change
  EXPECT_TRUE(c->IsAlive());
}

// The flag is cleared at 1.5 s, after the role change but before getting up would start at 2 s.
// The run goes on to 4.5 s, past the normal end at 4 s, to show that the body neither rises nor
// dies.
TEST_F(ZombieRise, ClearedEarlyLeavesTheBodyFrozen) {
  c->ResurrectAsZombie(2.0f);
  StepSeconds(1.5f);
  c->SetCanTurnToZombie(false);
  StepSeconds(3.0f);
  EXPECT_EQ(c->GetZombieState(), ZombieState::Transforming);
  EXPECT_EQ(c->GetRole(), Role::Monster);
  EXPECT_FALSE(c->CanMove());
  EXPECT_FALSE(c->CanDie());
  EXPECT_FALSE(c->CanKill());
  EXPECT_TRUE(c->IsAlive());
  EXPECT_EQ(died, 0);
}

TEST_F(ZombieRise, ClearedDuringTheLastWaitDiesWithoutAKiller) {
  c->ResurrectAsZombie(2.0f);
  StepSeconds(2.5f);
  ASSERT_EQ(c->GetZombieState(), ZombieState::GettingUp);
  // Cleared once getting up has begun, the flag has no effect at once. It is acted on when the 2 s
  // wait runs out at 4 s, and the outcome is death instead of the Zombie state.
  c->SetCanTurnToZombie(false);
  StepSeconds(1.0f);  // 3.5 s: still waiting the extra 2 s
  EXPECT_EQ(died, 0);
  StepSeconds(0.6f);  // 4.1 s
  EXPECT_EQ(died, 1);
  // Null here means the handler ran and replaced the marker set in the fixture.
  EXPECT_EQ(diedWithKiller, nullptr);
  EXPECT_FALSE(c->IsAlive());
}

TEST_F(ZombieRise, DyingStopsTheTransformation) {
  c->ResurrectAsZombie(1.0f);
  StepSeconds(2.5f);
  // The death has to fall in the getting-up stage, between 2 s and 3 s, when dying is allowed but
  // the change is not finished.
  ASSERT_TRUE(c->CanDie());
  EXPECT_TRUE(c->Die(nullptr));
  // Reaches 4.5 s, well past the 3 s at which a living victim would have become a zombie.
  StepSeconds(2.0f);
  EXPECT_NE(c->GetZombieState(), ZombieState::Zombie);
  EXPECT_FALSE(c->CanMove());
}

}  // namespace
}  // namespace game::testing
