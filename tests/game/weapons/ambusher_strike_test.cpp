// The ambusher's strike with real weapons: what comes within reach is killed or bitten on
// the attack frame, not only attacked.
#include "game/level_objects/ambusher.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

struct Strike {
  Role ambusher, victim;
};

class AmbusherStrike : public WeaponsWorld, public ::testing::WithParamInterface<Strike> {};

TEST_P(AmbusherStrike, WhoComesWithinReachIsKilledOrBitten) {
  const Strike row = GetParam();
  MakeWorld();
  BakeFloor();
  auto* go = engine::GameObject::Create("Hideout");
  go->transform()->set_position({30, 0, 30});
  Ambusher* ambusher = go->AddComponent<Ambusher>();
  // The character is read only after these two steps and the set-up check, since the lines below
  // use its pointer unchecked.
  Step(2);
  ASSERT_TRUE(ambusher->IsSetUp());
  Character* c = ambusher->GetCharacter();
  c->SetRole(row.ambusher);
  Arm(c);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  // Placed 1.5 in front of the ambusher along z, and only once play has begun, so the wait below
  // starts with a victim already near.
  Character* victim = MakeArmed("Victim", {30, 0, 31.5f}, row.victim);
  victim->SetCanDie(true);
  // Waits at most 180 steps and leaves early on the attack; the assert after it tells a timeout
  // from a strike.
  for (int i = 0; i < 60 * 3 && ambusher->CurrentState() != static_cast<int32_t>(Ambusher::State::Attacking); ++i)
    Step();
  ASSERT_EQ(ambusher->CurrentState(), static_cast<int32_t>(Ambusher::State::Attacking));
  // Entering the attack state must not hurt by itself; the harm has to come during the steps that
  // follow.
  EXPECT_TRUE(victim->IsAlive());
  Step(60);  // the strike's delay, then the attack frame
  if (row.victim == Role::Monster)
    EXPECT_FALSE(victim->IsAlive());
  else
    EXPECT_EQ(victim->GetZombieState(), ZombieState::Transforming);
}

INSTANTIATE_TEST_SUITE_P(Roles, AmbusherStrike,
                         ::testing::Values(Strike{Role::Sword, Role::Monster}, Strike{Role::Monster, Role::Human}),
                         [](const ::testing::TestParamInfo<Strike>& i) {
                           // Named by the ambusher's role alone, which is unique for these two
                           // rows; a second Sword row would repeat a name, and GoogleTest refuses
                           // duplicates.
                           return std::string(i.param.ambusher == Role::Sword ? "Sword" : "Monster");
                         });

}  // namespace
}  // namespace game::testing
