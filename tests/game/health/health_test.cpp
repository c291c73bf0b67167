// A character with hit points: the hits it takes, the bar, the splash away from the killer.
#include <gtest/gtest.h>

#include "health_world.h"

namespace game::testing {
namespace {

// Drives PlayerWithHealth through Die() and checks what each call leaves behind: points, bar value
// and fill, events and the blood effect. Each test calls MakeWorld first, then builds a character
// by hand, mostly through MakeHealthy, which keeps the bar, fill and effect in members for later
// checks. Die() returns true just for the hit that kills, so its result tells a lost point from a
// death.
class HealthTest : public HealthWorld {
 protected:
  PlayerWithHealth* MakeHealthy(engine::Vector3 at) {
    auto* go = engine::GameObject::Create("Healthy");
    go->transform()->set_position(at);
    // The bar and the effect are never handed to the character: it has to find them among its
    // children, so they exist before its component is added.
    auto* barGo = engine::GameObject::Create("Bar", go->transform());
    bar = barGo->AddComponent<HealthBar>();
    fill = engine::GameObject::Create("Fill", barGo->transform())->transform();
    auto* fxGo = engine::GameObject::Create("BloodSplashFX", go->transform());
    fx = fxGo->AddComponent<engine::ParticleSystem>();
    // An effect already playing at the start would make the later isPlaying() checks meaningless.
    fx->playOnAwake = false;
    auto* c = go->AddComponent<PlayerWithHealth>();
    c->SetRole(Role::Human);
    rt->Step(0.02f);
    return c;
  }
  HealthBar* bar = nullptr;
  engine::Transform* fill = nullptr;
  engine::ParticleSystem* fx = nullptr;
};

TEST_F(HealthTest, FiveHitsFourSplashesAwayFromTheKillerThenDeath) {
  MakeWorld();
  PlayerWithHealth* c = MakeHealthy({2, 0, 0});
  // The killer stands higher up: the splash must still stay horizontal.
  Character* killer = Make("Killer", {-3, 1.5f, 0}, Role::Monster);
  rt->Step(0.02f);
  ASSERT_EQ(c->MaxHealth(), 5);
  ASSERT_EQ(c->CurrentHealth(), 5);
  EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
  int hits = 0;
  engine::Subscription sub = c->OnGetHit.Subscribe([&](PlayerWithHealth* who) {
    EXPECT_EQ(who, c);
    ++hits;
  });
  int deaths = 0;
  // OnDie is shared by all characters, so the count takes in this one alone.
  engine::Subscription dieSub = Character::OnDie.Subscribe([&](Character* who, Character*) { deaths += who == c; });

  for (int i = 1; i <= 4; ++i) {
    // Undo the previous hit's splash, so that each pass proves its own hit started and aimed the
    // effect.
    fx->Stop(true);
    fx->transform()->set_rotation(engine::Quaternion::identity());
    fx->transform()->set_position({2, 0, 0});
    EXPECT_FALSE(c->Die(killer)) << "hit " << i;
    EXPECT_EQ(hits, i);
    EXPECT_EQ(c->CurrentHealth(), 5 - i);
    EXPECT_NEAR(bar->Value(), (5 - i) / 5.0f, 1e-6f);
    EXPECT_NEAR(fill->localScale().x, (5 - i) / 5.0f, 1e-6f);
    EXPECT_TRUE(c->IsAlive());
    EXPECT_TRUE(fx->isPlaying());
    // From the killer at (-3, 1.5, 0) to the character at (2, 0, 0) is (5, -1.5, 0); without the
    // height it normalizes to (1, 0, 0). With it, f.y would be about -0.29.
    engine::Vector3 f = fx->transform()->rotation() * engine::Vector3::forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    EXPECT_NEAR(f.z, 0.0f, 1e-4f);
  }
  EXPECT_EQ(deaths, 0);
  // The fourth splash may still be playing and would hide whether the fifth hit starts one.
  fx->Stop(true);
  EXPECT_TRUE(c->Die(killer));
  EXPECT_EQ(hits, 5);
  EXPECT_EQ(c->CurrentHealth(), 0);
  EXPECT_FLOAT_EQ(bar->Value(), 0.0f);
  EXPECT_FALSE(c->IsAlive());
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(fx->isPlaying()) << "the last hit is the real death, not a splash";
  // A dead character takes no more hits.
  EXPECT_FALSE(c->Die(killer));
  EXPECT_EQ(hits, 5);
}

TEST_F(HealthTest, HitWithoutKillerCostsAPointButSplashesNothing) {
  MakeWorld();
  PlayerWithHealth* c = MakeHealthy({0, 0, 0});
  int hits = 0;
  engine::Subscription sub = c->OnGetHit.Subscribe([&](PlayerWithHealth*) { ++hits; });
  EXPECT_FALSE(c->Die(nullptr));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(c->CurrentHealth(), 4);
  EXPECT_FALSE(fx->isPlaying());
}

TEST_F(HealthTest, UndyingCharacterTakesNoHitAndRenewRefillsThePoints) {
  MakeWorld();
  PlayerWithHealth* c = MakeHealthy({0, 0, 0});
  int hits = 0;
  engine::Subscription sub = c->OnGetHit.Subscribe([&](PlayerWithHealth*) { ++hits; });
  c->SetCanDie(false);
  // False is also what a survived hit returns, so the event count and the points must show that
  // nothing landed.
  EXPECT_FALSE(c->Die(nullptr));
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(c->CurrentHealth(), 5);

  c->SetCanDie(true);
  c->Die(nullptr);
  c->Die(nullptr);
  ASSERT_EQ(c->CurrentHealth(), 3);
  c->Renew(true);
  EXPECT_EQ(c->CurrentHealth(), 5);
  EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
}

TEST_F(HealthTest, TemplateMaxHealthBelowOneIsRaisedToOneWithAWarning) {
  MakeWorld();
  engine::LogCapture log;
  auto* go = engine::GameObject::Create("Fragile");
  go->SetActive(false);  // Awake waits for the template's value
  auto* c = go->AddComponent<PlayerWithHealth>();
  c->maxHealth = 0;
  go->SetActive(true);
  rt->Step(0.02f);
  EXPECT_EQ(c->MaxHealth(), 1);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "maxHealth must be at least 1"));
  // With the maximum raised to 1, the first hit takes the points from 1 to 0 and kills, even
  // without a killer.
  EXPECT_TRUE(c->Die(nullptr));
}

}  // namespace
}  // namespace game::testing
