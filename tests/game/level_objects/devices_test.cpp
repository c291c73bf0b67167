// The level's devices: paired holes, puddles' footprints, two-door portals and fires, each
// driven frame by frame in a small level.
#include <gtest/gtest.h>

#include <cmath>

#include "../collectibles/collectibles_fixture.h"
#include "engine/core/transform.h"
#include "game/level_objects/fire.h"
#include "game/level_objects/portal_opener.h"
#include "game/level_objects/puddle.h"
#include "game/level_objects/teleportation_hole.h"
#include "game/sound/sound_library.h"

namespace game::testing {
namespace {

class Devices : public CollectiblesFixture {
 protected:
  void SetUp() override {
    CollectiblesFixture::SetUp();
    // The devices' own sounds, so a request for one is heard, not refused as unknown.
    if (sound) SoundLibrary::Fill(HH_CONTENT_DIR, sound->soundData);
  }
  void TearDown() override {
    // Transits and trails are static and outlive a fixture, so without these calls one test's
    // characters would still be on record in the next. They are cleared before the base class
    // takes its level down.
    TeleportationHole::ClearTransit();
    Puddle::ClearTrails();
    CollectiblesFixture::TearDown();
  }
  Character* Join(const std::string& name, engine::Vector3 at, bool isPlayer = false) {
    Character* c = MakeCharacter(name, at, isPlayer);
    level->characters.emplace_back(c);
    return c;
  }
  // The object is moved into place before the component is added, so a device never exists at the
  // origin first.
  template <class T>
  T* Device(const std::string& name, engine::Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    return go->AddComponent<T>();
  }
  // Turns an angle of 0 to 360 into one of -180 to 180, so that a door at 350 reads as -10 and one
  // resting just under 360 counts as nearly shut.
  float DoorZ(engine::GameObject* door) {
    float z = door->transform()->localEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
};

// ---- holes ----

struct HolePair {
  // `a` lies at the origin, where the tests put their characters, and `b` ten units along x, where
  // they come out.
  TeleportationHole* a;
  TeleportationHole* b;
};

HolePair MakeHoles(Devices& d, engine::Vector3 landing) {
  auto* a = engine::GameObject::Create("HoleA");
  auto* b = engine::GameObject::Create("HoleB");
  b->transform()->set_position({10, 0, 0});
  auto* land = engine::GameObject::Create("Landing", b->transform());
  // `landing` is a world position although the object is a child of the exit hole: {10, 0, 3} lies
  // 3 units from that hole's centre.
  land->transform()->set_position(landing);
  auto* ha = a->AddComponent<TeleportationHole>();
  auto* hb = b->AddComponent<TeleportationHole>();
  ha->connectedHole = hb;
  hb->connectedHole = ha;
  // The landing point is read from the hole a character comes out of, so only the exit hole needs
  // one for a throw from `a` to `b`.
  hb->positionAfterTeleportation = land->transform();
  (void)d;
  return {ha, hb};
}

TEST_F(Devices, CharacterInAHoleComesOutOfItsPartnerOnceAndShrinksOnTheWay) {
  HolePair h = MakeHoles(*this, {10, 0, 3});
  Character* ai = Join("Runner", {0.2f, 0, 0.1f});
  // One frame is enough to be taken. From then on the character cannot move itself, as walking
  // would fight the throw.
  Step();
  EXPECT_TRUE(TeleportationHole::IsTeleporting(ai));
  EXPECT_EQ(TeleportationHole::TeleportingCount(), 1u);
  EXPECT_FALSE(ai->CanMove());
  Advance(0.45f);
  // Shrunk into the entry hole, and spared while shrunk.
  EXPECT_LT(ai->transform()->localScale().x, 0.05f);
  EXPECT_FALSE(ai->CanDie());
  EXPECT_LT(ai->transform()->position().y, -1.0f);
  // About 1.15 s after the start the throw is over, and all it changed must be restored: size,
  // movement and the ability to die.
  Advance(0.7f);
  EXPECT_FALSE(TeleportationHole::IsTeleporting(ai));
  EXPECT_NEAR(engine::Vector3::Distance(ai->transform()->position(), {10, 0, 3}), 0, 1e-3f);
  EXPECT_NEAR(ai->transform()->localScale().x, 1, 1e-3f);
  EXPECT_TRUE(ai->CanDie());
  EXPECT_TRUE(ai->CanMove());
  EXPECT_EQ(sound->lastOtherSound, Other::TeleportOut);
  // One sound for going in and one for coming out; a higher count would mean that a sound was
  // repeated during the throw.
  EXPECT_EQ(sound->otherSoundsPlayed, 2);
  (void)h;
}

TEST_F(Devices, MovementHandedBackDuringTheThrowWaitsForTheLanding) {
  MakeHoles(*this, {10, 0, 3});
  Character* ai = Join("Runner", {0.2f, 0, 0.1f});
  Step();
  ASSERT_TRUE(TeleportationHole::IsTeleporting(ai));
  // A bite's delayed release of its attacker, arriving mid-throw.
  ai->SetCanMove(true);
  // Were the call obeyed at once, the character could walk during the throw and miss its landing
  // point.
  EXPECT_FALSE(ai->CanMove());
  Advance(1.2f);
  EXPECT_FALSE(TeleportationHole::IsTeleporting(ai));
  EXPECT_TRUE(ai->CanMove());
  EXPECT_NEAR(engine::Vector3::Distance(ai->transform()->position(), {10, 0, 3}), 0, 1e-3f);
}

TEST_F(Devices, PlayerKeepsItsSizeAndStaysKillableOnTheWay) {
  MakeHoles(*this, {10, 0, 3});
  Character* player = Join("Player", {0, 0, 0}, true);
  // The same moment at which another character is below a twentieth of its size and cannot die, so
  // the difference comes from being the player.
  Advance(0.45f);
  ASSERT_TRUE(TeleportationHole::IsTeleporting(player));
  EXPECT_NEAR(player->transform()->localScale().x, 1, 1e-3f);
  EXPECT_TRUE(player->CanDie());
}

TEST_F(Devices, LandedCharacterIsNotSwallowedAgainUntilItsCoolDownEnds) {
  // Landing in the exit hole's own mouth: without the cool-down it would bounce back at once.
  HolePair h = MakeHoles(*this, {10, 0, 0});
  Character* ai = Join("Runner", {0, 0, 0});
  Advance(1.1f);
  ASSERT_FALSE(TeleportationHole::IsTeleporting(ai));
  // The character really stands in the exit's mouth here. Without this check, a landing elsewhere
  // would let the next expectations pass with no cool-down at all.
  ASSERT_TRUE(h.b->InMouth(ai->transform()->position()));
  // The two waits add up to the cool-down plus 0.1 s. The first ends before it runs out and the
  // second after it, which pins its length from both sides.
  Advance(TeleportationHole::COOL_DOWN - 0.2f);
  EXPECT_FALSE(TeleportationHole::IsTeleporting(ai));
  EXPECT_NEAR(ai->transform()->position().x, 10, 1e-3f);
  Advance(0.3f);
  EXPECT_TRUE(TeleportationHole::IsTeleporting(ai));
}

TEST_F(Devices, HoleWithoutAPartnerSwallowsNobody) {
  HolePair h = MakeHoles(*this, {10, 0, 3});
  // Only the entry's link is cut; the partner still points back, and that must not be enough to
  // take anyone.
  h.a->connectedHole = nullptr;
  Character* ai = Join("Runner", {0, 0, 0});
  Advance(0.2f);
  EXPECT_FALSE(TeleportationHole::IsTeleporting(ai));
  // The character has stood in the mouth all along and is taken on the next frame, so being
  // ignored by an unlinked hole starts no cool-down.
  h.a->connectedHole = h.b;
  Step();
  EXPECT_TRUE(TeleportationHole::IsTeleporting(ai));
}

TEST_F(Devices, UnloadingTheHolesMidwayLeavesNobodyInTransit) {
  HolePair h = MakeHoles(*this, {10, 0, 3});
  Character* ai = Join("Runner", {0, 0, 0});
  Advance(0.3f);
  ASSERT_TRUE(TeleportationHole::IsTeleporting(ai));
  // Transit is recorded outside the holes, so their destruction has to clear it; otherwise the
  // character would stay in transit with nothing left to land it.
  rt->DestroyImmediate(h.a->gameObject());
  rt->DestroyImmediate(h.b->gameObject());
  EXPECT_FALSE(TeleportationHole::IsTeleporting(ai));
  EXPECT_EQ(TeleportationHole::TeleportingCount(), 0u);
  // The next level's holes take the same character at once.
  HolePair next = MakeHoles(*this, {10, 0, 3});
  // The interrupted throw left the character somewhere on its way, so it is put back into the new
  // entry's mouth.
  ai->transform()->set_position({0, 0, 0});
  Step();
  EXPECT_TRUE(TeleportationHole::IsTeleporting(ai));
  (void)next;
}

// ---- puddles ----

TEST_F(Devices, FootprintsStartOnLeavingThePuddleFadeAndStopAfterTheAffectTime) {
  auto* puddle = Device<Puddle>("Puddle", {0, 0, 0});
  Character* walker = Join("Walker", {0, 0, 0});
  Advance(1.0f);
  // On the water: a trail, no prints yet.
  EXPECT_TRUE(Puddle::HasTrail(walker));
  EXPECT_EQ(Puddle::FootprintCount(), 0u);
  walker->transform()->set_position({4, 0, 0});
  Advance(1.0f);
  auto prints = Puddle::Footprints();
  // The walker is moved once and then stands still, yet prints keep coming: they are laid by time
  // and not by distance walked. The list runs from oldest to newest, which the comparison of front
  // and back relies on.
  ASSERT_GE(prints.size(), 4u);
  // The first print has faded more than the last one.
  EXPECT_LT(prints.front()->color.a, prints.back()->color.a);
  EXPECT_LT(prints.front()->color.a, 0.85f);
  // 8 s after the last step: no new prints; 2 s later every print has faded and gone back.
  Advance(7.2f);
  EXPECT_FALSE(Puddle::HasTrail(walker));
  Advance(2.2f);
  EXPECT_EQ(Puddle::FootprintCount(), 0u);
  EXPECT_EQ(Puddle::TrailCount(), 0u);
  (void)puddle;
}

TEST_F(Devices, StandingInPuddlesKeepsOneTrailWhoseTimeIsExtended) {
  Device<Puddle>("PuddleA", {0, 0, 0});
  // The walker at 0.2 stands in both puddles at once. A trail belongs to the character and not to
  // the puddle, so there is still only one.
  Device<Puddle>("PuddleB", {0.5f, 0, 0});
  Character* walker = Join("Walker", {0.2f, 0, 0});
  Advance(2.0f);
  EXPECT_EQ(Puddle::TrailCount(), 1u);
  walker->transform()->set_position({4, 0, 0});
  Advance(5.0f);
  // Back in for a step at 5 s: the trail goes on 8 s from this step, not from the first.
  walker->transform()->set_position({0, 0, 0});
  Advance(0.1f);
  walker->transform()->set_position({4, 0, 4});
  // By now 12.6 s have passed since the walker first left the water, well over the 8 s of a trail
  // that had not been renewed. It is 7.5 s since the second exit, and the 0.6 s further down takes
  // that past 8.
  Advance(7.5f);
  EXPECT_TRUE(Puddle::HasTrail(walker));
  EXPECT_EQ(Puddle::TrailCount(), 1u);
  size_t before = Puddle::FootprintCount();
  EXPECT_GT(before, 0u);
  Advance(0.6f);
  EXPECT_FALSE(Puddle::HasTrail(walker));
}

// ---- portals ----

TEST_F(Devices, PortalRequestsInEveryOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, int>> requests;  ///< at seconds: 1 open, 0 close
    bool openAtEnd;
  };
  // The opening takes about half a second, so a request at 0.3 or 0.4 s falls in the middle of it,
  // and one at 0.8 or 0.9 s comes after it.
  const std::vector<Case> cases{
      {"open", {{0, 1}}, true},
      {"open then close after it", {{0, 1}, {0.8f, 0}}, false},
      {"close while opening waits for the opening", {{0, 1}, {0.3f, 0}}, false},
      {"open again while waiting to close wins", {{0, 1}, {0.3f, 0}, {0.4f, 1}}, true},
      {"close of closed doors", {{0, 0}}, false},
      {"second open refreshes", {{0, 1}, {0.3f, 1}, {0.9f, 0}}, false},
  };
  for (const Case& k : cases) {
    auto* portal = Device<PortalOpener>(std::string("Portal ") + k.name, {0, 0, 0});
    float t = 0;
    for (auto [at, open] : k.requests) {
      // Request times count from the start of the case, so only the gap is waited: for 0, 0.3 and
      // 0.9 the waits are 0, 0.3 and 0.6 s.
      Advance(at - t);
      t = at;
      open ? portal->Open() : portal->Close();
    }
    // Long enough for a close that had to wait for the opening to run to its end as well.
    Advance(2.0f);
    EXPECT_EQ(portal->IsOpen(), k.openAtEnd) << k.name;
    // Only the size of the angle is compared, so the doors are free to swing in opposite
    // directions.
    EXPECT_NEAR(std::fabs(DoorZ(portal->leftDoor)), k.openAtEnd ? PortalOpener::OPEN_ANGLE : 0, 0.5f) << k.name;
    EXPECT_NEAR(std::fabs(DoorZ(portal->rightDoor)), k.openAtEnd ? PortalOpener::OPEN_ANGLE : 0, 0.5f) << k.name;
    rt->DestroyImmediate(portal->gameObject());
  }
}

TEST_F(Devices, AmbushersQuickCloseIsKeptAndDoneWhenTheOpeningEnds) {
  auto* portal = Device<PortalOpener>("Portal", {0, 0, 0});
  portal->Open();
  // The close falls due at 0.4 s, before the doors have finished opening. At 0.45 s it must be
  // pending with the portal still counted as open, and at 0.55 s the opening is over and the close
  // has been taken up.
  portal->Close(0.4f);
  Advance(0.45f);
  EXPECT_TRUE(portal->IsClosePending());
  EXPECT_TRUE(portal->IsOpen());
  Advance(0.1f);
  EXPECT_FALSE(portal->IsClosePending());
  Advance(0.6f);
  EXPECT_FALSE(portal->IsOpen());
  EXPECT_NEAR(DoorZ(portal->leftDoor), 0, 0.5f);
  EXPECT_NEAR(DoorZ(portal->rightDoor), 0, 0.5f);
}

TEST_F(Devices, DelayedCloseIsDroppedWhenThePortalIsDisabled) {
  auto* portal = Device<PortalOpener>("Portal", {0, 0, 0});
  portal->Open();
  Advance(0.6f);
  portal->Close(0.5f);
  portal->gameObject()->SetActive(false);
  // The close was due after 0.5 s. The portal spends 0.3 s disabled and then 1 s enabled, so a
  // close that survived would have run by the end even if its clock had stood still meanwhile.
  Advance(0.3f);
  portal->gameObject()->SetActive(true);
  Advance(1.0f);
  EXPECT_TRUE(portal->IsOpen());
}

// ---- fire ----

TEST_F(Devices, FireIgnitesOneIntervalAfterTheLevelStartsAndKillsWhoStandsInIt) {
  auto* fire = Device<Fire>("Fire", {0, 0, 0});
  // A chance of 1 takes luck out of the test: the first check has to light the fire.
  fire->chanceToBurstIntoFlames = 1;
  Character* inFlames = Join("InFlames", {0.3f, 0, 0.2f});
  Character* beside = Join("Beside", {2.5f, 0, 0});
  Character* spared = Join("Spared", {-0.3f, 0, 0});
  // This one stands inside the flames as well, so it shows that fire respects CanDie and does not
  // kill by position alone.
  spared->SetCanDie(false);
  Step();
  // Read after the first frame, when the fire has begun counting, so that the wait is measured
  // from the level's start. The next two waits stop 0.1 s short of the interval and then pass it
  // by 0.05 s.
  const float start = fire->LastCheckTime();
  Advance(fire->timeBetweenCheck - 0.1f);
  EXPECT_FALSE(fire->IsBurning());
  EXPECT_TRUE(inFlames->IsAlive());
  Advance(0.15f);
  ASSERT_TRUE(fire->IsBurning());
  EXPECT_NEAR(fire->StartTime() - start, fire->timeBetweenCheck, 0.05f);
  ASSERT_NE(fire->particleSystem, nullptr);
  EXPECT_TRUE(fire->particleSystem->isPlaying());
  EXPECT_EQ(sound->lastOtherSound, Other::FireBurst);
  EXPECT_FALSE(inFlames->IsAlive());
  EXPECT_TRUE(beside->IsAlive());
  EXPECT_TRUE(spared->IsAlive());
  // Walking in later burns too.
  beside->transform()->set_position({0, 0, 0.5f});
  Step();
  EXPECT_FALSE(beside->IsAlive());
  fire->StopFire();
  EXPECT_FALSE(fire->IsBurning());
  EXPECT_TRUE(fire->IsExtinguished());
  // Several intervals go by with a chance of 1, so only the extinguished state can be keeping the
  // fire out.
  Advance(5.0f);
  EXPECT_FALSE(fire->IsBurning());
}

TEST_F(Devices, FireChecksEveryIntervalAndWithNoChanceNeverBurns) {
  auto* fire = Device<Fire>("Fire", {0, 0, 0});
  fire->chanceToBurstIntoFlames = 0;
  Step();
  float first = fire->LastCheckTime();
  Advance(4.1f);
  // The check time moves on even when the draw fails. Two whole intervals fit into 4.1 s and a
  // third does not.
  EXPECT_NEAR(fire->LastCheckTime() - first, 2 * fire->timeBetweenCheck, 0.05f);
  Advance(10.0f);
  EXPECT_FALSE(fire->IsBurning());
  EXPECT_FALSE(fire->particleSystem->isPlaying());
}

}  // namespace
}  // namespace game::testing
