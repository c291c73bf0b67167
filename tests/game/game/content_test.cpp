// Every shipped template and data asset loads without a content error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/storage/player_prefs.h"
#include "engine/anim/animator.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "game/characters/character.h"
#include "game/game/content_registration.h"
#include "game/game/game_manager.h"

namespace game {
namespace {

// Runs the content database two ways: over the shipped content directory, where nothing may go
// wrong, and over small directories written to the temp folder, where a chosen mistake must be
// reported. A problem can show up in two places, the database's own error count and Error lines in
// the captured log, and tests check one or both. Game component types are registered and the
// database opened before a template is fetched and instantiated. The character test goes further
// and steps frames to time an attack on the swapped animator controller.
TEST(ShippedContent, EveryTemplateBuildsWithoutErrors) {
  engine::PlayerPrefs::OpenInMemory();
  // The capture is declared ahead of the runtime and database, so messages from opening them
  // onward land in it, and it is destroyed after both.
  engine::LogCapture log;
  engine::Runtime rt;
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  int count = 0;
  for (auto& e : std::filesystem::directory_iterator(std::string(HH_CONTENT_DIR) + "/templates")) {
    if (e.path().extension() != ".json") continue;
    // The template id is the file name without its extension, so character_human.json is fetched
    // as "character_human".
    const engine::Prefab* p = db.GetTemplate(e.path().stem().string());
    ASSERT_NE(p, nullptr) << e.path();
    engine::GameObject* go = engine::Instantiate(p);
    EXPECT_NE(go, nullptr) << e.path();
    ++count;
  }
  // The lower bound keeps the test from passing on a directory that holds few or no templates.
  EXPECT_GT(count, 10);
  for (auto& line : log.Lines())
    EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
  // The database keeps its own count, so a content error fails here even if no Error line was
  // captured for it.
  EXPECT_EQ(db.errorCount, 0);
  engine::PlayerPrefs::Close();
}

TEST(ShippedContent, EveryLevelSceneLoadsWithItsReferencesResolved) {
  engine::PlayerPrefs::OpenInMemory();
  engine::LogCapture log;
  engine::Runtime rt;
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  int maps = 0;
  for (int i = 0; i < engine::SceneManager::sceneCountInBuildSettings(); ++i) {
    const std::string& path = engine::SceneManager::GetBuildScenePath(i);
    // The length check comes first because size() is unsigned: for a three-letter path size() - 4
    // would wrap to a huge offset and substr would throw. Build scenes that are not .map files are
    // skipped.
    if (path.size() < 4 || path.substr(path.size() - 4) != ".map") continue;
    // The build index i is passed, not the running map count, since the two drift apart as soon as
    // another kind of scene is skipped.
    EXPECT_NE(engine::SceneManager::LoadScene(i), nullptr) << path;
    ++maps;
  }
  EXPECT_GE(maps, 6);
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
  // The stats are static and outlive this test, so a copy is kept to put back once the characters
  // have been checked.
  Stats saved = GameManager::stats;
  GameManager::stats.atkSpeed = 200;  // 0.5 more attack rate
  // GetValue gives only the bonus, 0.5 for 200 points. Adding the base rate of 1 makes 1.5, the
  // value the animator must hold later.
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
    // Becoming the player is what swaps the controller: the name checked before this call is
    // "character", the one after it "character_third_person".
    c->SetPlayer(true);
    ASSERT_TRUE(anim->runtimeAnimatorController()) << id;
    EXPECT_EQ(anim->runtimeAnimatorController()->name, "character_third_person") << id;
    // The revive sets the player's attack rate through the class-wide id, on the swapped
    // controller; the attack frame then comes at 0.35 s of the clip over that rate.
    c->Revive();
    EXPECT_FLOAT_EQ(anim->GetFloat(Character::AtkSpeedAnimatorHashed), rate) << id;
    EXPECT_EQ(Character::AtkSpeedAnimatorHashed, engine::Animator::StringToHash("AtkSpeed"));
    int frames = 0;
    // If the event never fires, the -1 stays and the timing check fails along with the count.
    float at = -1;
    // Only the first AttackFrame stores its time, but each one raises the count, so a repeated
    // event is caught as well.
    auto sub = anim->onEvent.Subscribe([&](const std::string& name) {
      if (name == "AttackFrame" && frames++ == 0) at = engine::Time::time();
    });
    float start = engine::Time::time();
    anim->SetTrigger("Attack");
    // At rate 1.5 the frame is due about 0.35 / 1.5 = 0.233 s after the trigger, so one second
    // leaves ample room for it and for an unwanted second one.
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

// Case i is written to t<i>.json, and the expected messages spell that number out. A case inserted
// in the middle therefore shifts the file names of those after it, and the self-holding template
// must also keep naming its own id.
TEST(BrokenContent, WrongTypedMembersAreErrorsNamingTheFileAndMember) {
  struct Case {
    const char* json;
    // Text the error line must contain: the file, the path of object names down to the faulty one,
    // then the component after a colon and the member after a dot.
    const char* mentions;
  };
  std::vector<Case> cases = {
      {R"({"name":5})", "templates/t0.json/GameObject.name: expected a text"},
      {R"({"name":"A","tag":["x"]})", "templates/t1.json/A.tag: expected a text"},
      {R"({"name":"A","active":"yes"})", "templates/t2.json/A.active"},
      {R"({"name":"A","components":3})", "templates/t3.json/A.components: expected a list"},
      {R"({"name":"A","children":{"b":1}})", "templates/t4.json/A.children: expected a list"},
      {R"({"name":"A","components":[5]})", "templates/t5.json/A.components[0]: a component must be an object"},
      {R"({"name":"A","components":[{"type":7}]})", "templates/t6.json/A.components[0]: unknown component type 7"},
      {R"({"name":"A","components":[{"type":"BoxCollider","fields":[1]}]})", "templates/t7.json/A:BoxCollider.fields"},
      {R"({"name":"A","components":[{"type":"BoxCollider","fields":{"size":"big"}}]})",
       "templates/t8.json/A:BoxCollider.size"},
      {R"({"name":"A","children":[{"name":"B","components":[{"type":"BoxCollider","enabled":1}]}]})",
       "templates/t9.json/A/B:BoxCollider.enabled"},
      // Content that would recurse without end.
      {R"({"name":"A","children":[{"template":"t10"}]})", "templates/t10.json: the template holds itself"},
      {"", "nest deeper than 64 levels"},
  };
  // One innermost object wrapped 100 times gives 101 nested levels, well past the limit of 64
  // named in the message.
  std::string deep = R"({"name":"D"})";
  for (int i = 0; i < 100; ++i) deep = R"({"name":"D","children":[)" + deep + "]}";
  // The last case only borrows the string's buffer, so deep must stay alive and unchanged until
  // the files have been written.
  cases.back().json = deep.c_str();
  namespace fs = std::filesystem;
  // The process id keeps two test runs on one machine out of each other's directory, and clearing
  // it first removes what an earlier run with the same id may have left.
  fs::path root = fs::temp_directory_path() / ("hidehunt-broken-content-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "templates");
  // The scene listed here is never written. Open is still expected to succeed, as these cases only
  // fetch templates.
  std::ofstream(root / "build.json") << R"({"scenes":["scenes/a.json"]})";
  for (size_t i = 0; i < cases.size(); ++i)
    std::ofstream(root / "templates" / ("t" + std::to_string(i) + ".json")) << cases[i].json;

  engine::PlayerPrefs::OpenInMemory();
  engine::Runtime rt;
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(root.string(), &error)) << error;
  for (size_t i = 0; i < cases.size(); ++i) {
    // A new capture and a new starting count for each case keep an earlier case's error from
    // satisfying this one. Both are taken before GetTemplate, so it makes no difference whether
    // the fetch or the build reports the problem.
    engine::LogCapture log;
    int before = db.errorCount;
    const engine::Prefab* p = db.GetTemplate("t" + std::to_string(i));
    // A broken template still yields a prefab that can be built without throwing: the mistake is
    // reported, not fatal. For the self-holding and the deep template this also shows that
    // building comes to an end.
    ASSERT_NE(p, nullptr) << cases[i].json;
    EXPECT_NO_THROW(engine::Instantiate(p)) << cases[i].json;
    EXPECT_GT(db.errorCount, before) << cases[i].json;
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, cases[i].mentions)) << cases[i].json << "\n"
        << (log.Lines().empty() ? "" : log.Lines().front().text);
  }
  engine::PlayerPrefs::Close();
  fs::remove_all(root);
}

// Scene positions count from 0, so the second entry is reported as scene 1 repeating scene 0. Open
// itself must fail, which is why neither the scene files nor the component types are needed here.
TEST(BrokenContent, ARepeatedSceneInTheBuildIsRefused) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("hidehunt-repeated-scene-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream(root / "build.json") << R"({"scenes":["scenes/loading.json","scenes/loading.json","scenes/start.json"]})";
  engine::Runtime rt;
  engine::ContentDatabase db;
  std::string error;
  EXPECT_FALSE(db.Open(root.string(), &error));
  EXPECT_NE(error.find("scene 1 (scenes/loading.json) repeats scene 0"), std::string::npos) << error;
  fs::remove_all(root);
}

// How often a carved hole is re-cut, how far ahead and when it settles are tuned per object:
// a template that sets them gets them, one that does not keeps the obstacle's own.
TEST(ObstacleContent, CarvingTimingIsReadFromTheTemplate) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("hidehunt-obstacle-content-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "templates");
  std::ofstream(root / "build.json") << R"({"scenes":["scenes/a.json"]})";
  std::ofstream(root / "templates" / "tuned.json")
      << R"({"name":"T","components":[{"type":"NavMeshObstacle","fields":{"carvingMoveThreshold":0.3,)"
      << R"("carvingTimeToStationary":0.5,"carvingLead":0.1,"radius":1}}]})";
  // Sets only the radius, so the obstacle has fields to read but none of the three timings.
  std::ofstream(root / "templates" / "plain.json")
      << R"({"name":"P","components":[{"type":"NavMeshObstacle","fields":{"radius":1}}]})";
  std::ofstream(root / "templates" / "bad.json")
      << R"({"name":"B","components":[{"type":"NavMeshObstacle","fields":{"carvingLead":"far"}}]})";
  engine::PlayerPrefs::OpenInMemory();
  {
    // The inner block destroys the database and runtime before the preferences are closed and the
    // directory is deleted.
    engine::Runtime rt;
    engine::ContentDatabase db;
    RegisterGameContent();
    std::string error;
    ASSERT_TRUE(db.Open(root.string(), &error)) << error;
    // Expected values come from a default-constructed obstacle, so the test keeps holding when
    // those defaults are retuned.
    const engine::NavMeshObstacle defaults;
    auto* tuned = engine::Instantiate(db.GetTemplate("tuned"))->GetComponent<engine::NavMeshObstacle>();
    ASSERT_NE(tuned, nullptr);
    EXPECT_FLOAT_EQ(tuned->carvingMoveThreshold, 0.3f);
    EXPECT_FLOAT_EQ(tuned->carvingTimeToStationary, 0.5f);
    EXPECT_FLOAT_EQ(tuned->carvingLead, 0.1f);
    auto* plain = engine::Instantiate(db.GetTemplate("plain"))->GetComponent<engine::NavMeshObstacle>();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->carvingMoveThreshold, defaults.carvingMoveThreshold);
    EXPECT_FLOAT_EQ(plain->carvingTimeToStationary, defaults.carvingTimeToStationary);
    EXPECT_FLOAT_EQ(plain->carvingLead, defaults.carvingLead);
    engine::LogCapture log;
    const int before = db.errorCount;
    auto* bad = engine::Instantiate(db.GetTemplate("bad"))->GetComponent<engine::NavMeshObstacle>();
    EXPECT_GT(db.errorCount, before);
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "B:NavMeshObstacle.carvingLead"));
    ASSERT_NE(bad, nullptr);
    // A value of the wrong type costs only its own field: the component is still attached and the
    // field keeps its default.
    EXPECT_FLOAT_EQ(bad->carvingLead, defaults.carvingLead);
  }
  engine::PlayerPrefs::Close();
  fs::remove_all(root);
}

}  // namespace
}  // namespace game
