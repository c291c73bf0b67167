// Every shipped template and data asset loads without a content error.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "engine/anim/animator.h"
#include "game/characters/character.h"
#include "game/game/content_registration.h"
#include "game/game/game_manager.h"

namespace game {
namespace {

TEST(ShippedContent, EveryTemplateBuildsWithoutErrors) {
  engine::PlayerPrefs::OpenInMemory();
  engine::LogCapture log;
  engine::Runtime rt;
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(std::string(HH_CONTENT_DIR) + "/templates")) {
    if (e.path().extension() != ".json") continue;
    const engine::Prefab* p = db.GetTemplate(e.path().stem().string());
    ASSERT_NE(p, nullptr) << e.path();
    engine::GameObject* go = engine::Instantiate(p);
    EXPECT_NE(go, nullptr) << e.path();
    ++count;
  }
  EXPECT_GT(count, 10);
  for (auto& line : log.Lines())
    EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  EXPECT_EQ(db.errorCount, 0);
  engine::PlayerPrefs::Close();
}

TEST(ShippedContent, CharactersTakeTheThirdPersonControllerAndAttackAtTheirAtkSpeed) {
  engine::PlayerPrefs::OpenInMemory();
  engine::LogCapture log;
  engine::Runtime rt;
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  Stats saved = GameManager::stats;
  GameManager::stats.atkSpeed = 200;  // 0.5 more attack rate
  const float rate = GameManager::stats.GetValue(Stats::Type::AtkSpeed) + 1.0f;
  ASSERT_FLOAT_EQ(rate, 1.5f);
  for (const char* id : {"character_human", "monster_cyclops", "monster_dragon"}) {
    engine::GameObject* go = engine::Instantiate(db.GetTemplate(id));
    ASSERT_NE(go, nullptr) << id;
    auto* c = go->GetComponent<Character>();
    auto* anim = go->GetComponentInChildren<engine::Animator>(true);
    ASSERT_TRUE(c && anim) << id;
    ASSERT_TRUE(anim->runtimeAnimatorController()) << id;
    EXPECT_EQ(anim->runtimeAnimatorController()->name, "character") << id;
    c->SetPlayer(true);
    ASSERT_TRUE(anim->runtimeAnimatorController()) << id;
    EXPECT_EQ(anim->runtimeAnimatorController()->name, "character_third_person") << id;
    // The revive sets the player's attack rate through the class-wide id, on the swapped
    // controller; the attack frame then comes at 0.35 s of the clip over that rate.
    c->Revive();
    EXPECT_FLOAT_EQ(anim->GetFloat(Character::AtkSpeedAnimatorHashed), rate) << id;
    EXPECT_EQ(Character::AtkSpeedAnimatorHashed, engine::Animator::StringToHash("AtkSpeed"));
    int frames = 0;
    float at = -1;
    auto sub = anim->onEvent.Subscribe([&](const std::string& name) {
      if (name == "AttackFrame" && frames++ == 0) at = engine::Time::time();
    });
    float start = engine::Time::time();
    anim->SetTrigger("Attack");
    rt.Run(1.0f, 0.01f);
    EXPECT_EQ(frames, 1) << id;
    EXPECT_NEAR(at - start, 0.35f / rate, 0.06f) << id;  // one 0.05 s blend in, 0.01 s steps
    engine::Object::Destroy(go);
    rt.Step(0.01f);
  }
  GameManager::stats = saved;
  for (auto& line : log.Lines())
    EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  engine::PlayerPrefs::Close();
}

}  // namespace
}  // namespace game
