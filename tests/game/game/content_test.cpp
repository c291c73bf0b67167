// Every shipped template and data asset loads without a content error.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "game/game/content_registration.h"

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

}  // namespace
}  // namespace game
