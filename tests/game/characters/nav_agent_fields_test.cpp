// A NavMeshAgent's fields as content sets them: the avoidance type by name, a name it does not
// know reported and the default kept.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/characters/character_registration.h"

namespace game::testing {
namespace {

using engine::ObstacleAvoidanceType;

// Builds an object with one agent from JSON for each way of writing the avoidance type, then
// compares the resulting value and the number of errors. Names must match in case: "none" and the
// number 2 both leave HighQuality and count one error, while a field left out counts none.
TEST(NavAgentContent, AvoidanceTypeIsReadByNameAndAnUnknownNameKeepsTheDefault) {
  struct Case {
    const char* what;
    nlohmann::json fields;
    ObstacleAvoidanceType expected;
    int errors;
  };
  const Case cases[] = {
      {"left out", {{"speed", 8}}, ObstacleAvoidanceType::HighQuality, 0},
      {"None", {{"obstacleAvoidanceType", "None"}}, ObstacleAvoidanceType::None, 0},
      {"LowQuality", {{"obstacleAvoidanceType", "LowQuality"}}, ObstacleAvoidanceType::LowQuality, 0},
      {"MedQuality", {{"obstacleAvoidanceType", "MedQuality"}}, ObstacleAvoidanceType::MedQuality, 0},
      {"GoodQuality", {{"obstacleAvoidanceType", "GoodQuality"}}, ObstacleAvoidanceType::GoodQuality, 0},
      {"HighQuality", {{"obstacleAvoidanceType", "HighQuality"}}, ObstacleAvoidanceType::HighQuality, 0},
      {"another case", {{"obstacleAvoidanceType", "none"}}, ObstacleAvoidanceType::HighQuality, 1},
      {"a number", {{"obstacleAvoidanceType", 2}}, ObstacleAvoidanceType::HighQuality, 1},
  };
  // Comes before the first build, since the JSON names its component type only as a string.
  RegisterCharacterContent();
  for (const Case& c : cases) {
    engine::Runtime rt;
    // A new database for each case, so its error count starts from zero.
    engine::ContentDatabase db;
    engine::LogCapture log;
    const nlohmann::json object = {{"name", "Pet"},
                                   {"components", {{{"type", "NavMeshAgent"}, {"fields", c.fields}}}}};
    rt.BeginBuild();
    engine::GameObject* go = db.BuildObject(object, nullptr, "pet.json");
    ASSERT_NE(go, nullptr) << c.what;
    rt.EndBuild(go);
    auto* agent = go->GetComponent<engine::NavMeshAgent>();
    ASSERT_NE(agent, nullptr) << c.what;
    EXPECT_EQ(agent->obstacleAvoidanceType, c.expected) << c.what;
    // Several cases end with HighQuality; only the count tells a value accepted or left out from
    // one that was refused.
    EXPECT_EQ(db.errorCount, c.errors) << c.what;
  }
}

}  // namespace
}  // namespace game::testing
