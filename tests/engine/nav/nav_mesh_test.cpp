// Baking, mesh queries and the bake cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "nav_test_support.h"

using namespace engine;
using namespace navtest;

namespace {

class WalledLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFloor();
    AddWall();
    ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  }
  Runtime rt;
};

TEST_F(WalledLevel, SamplePositionFindsTheFloorWithinReachOnly) {
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({3, 0.5f, 3}, hit, 1.0f, NavMesh::AllAreas));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
  EXPECT_NEAR(hit.position.x, 3.0f, 0.05f);
  EXPECT_NEAR(hit.distance, 0.5f, 0.15f);

  // Too high above the floor for the distance given.
  EXPECT_FALSE(NavMesh::SamplePosition({3, 5, 3}, hit, 1.0f, NavMesh::AllAreas));
  EXPECT_FALSE(hit.hit);
  // Off the level.
  EXPECT_FALSE(NavMesh::SamplePosition({50, 0, 0}, hit, 5.0f, NavMesh::AllAreas));
  // Inside the wall there is no mesh (the wall and the agent radius around it are cut out) ...
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.4f, NavMesh::AllAreas));
  // ... and the nearest point lies beside it, at least a radius from its face.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 3.0f, NavMesh::AllAreas));
  EXPECT_GE(std::fabs(hit.position.x), 0.3f + 0.5f - 0.21f);
  // The wall's top is solid but never walkable.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 2.0f, 0}, hit, 0.5f, NavMesh::AllAreas));
  // A huge search distance still answers (and fast: the box is clipped to the mesh).
  ASSERT_TRUE(NavMesh::SamplePosition({0, 1000, 0}, hit, 1e6f, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
  // An area mask without the walkable area finds nothing.
  EXPECT_FALSE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f, 1 << 3));
}

TEST_F(WalledLevel, BadQueryInputAnswersNothing) {
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({NAN, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, -1.0f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({3, 0, 3}, hit, NAN, NavMesh::AllAreas));
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({-5, 0, 0}, {NAN, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
}

TEST_F(WalledLevel, RaycastIsBlockedByTheWallAndClearBesideIt) {
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, hit, NavMesh::AllAreas));
  EXPECT_TRUE(hit.hit);
  // Stops at the mesh edge: the wall face less the agent radius.
  EXPECT_NEAR(hit.position.x, -0.8f, 0.25f);
  EXPECT_NEAR(hit.position.z, 0.0f, 0.05f);
  EXPECT_NEAR(hit.distance, 4.2f, 0.25f);
  EXPECT_LT(hit.normal.x, -0.9f);

  // Past the wall's end the line is clear.
  EXPECT_FALSE(NavMesh::Raycast({-5, 0, -9}, {5, 0, -9}, hit, NavMesh::AllAreas));
  EXPECT_FALSE(hit.hit);
  EXPECT_NEAR(hit.position.x, 5.0f, 0.01f);
  // From off the mesh it is blocked at once.
  ASSERT_TRUE(NavMesh::Raycast({40, 0, 0}, {5, 0, 0}, hit, NavMesh::AllAreas));
  EXPECT_FLOAT_EQ(hit.distance, 0.0f);
}

TEST_F(WalledLevel, CalculatePathGoesAroundTheWall) {
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().x, -5.0f, 0.05f);
  EXPECT_NEAR(path.corners.back().x, 5.0f, 0.05f);
  // Round the wall's end (z = ±7 plus the radius): about 2 × √(5² + 7.5²).
  EXPECT_NEAR(path.Length(), 2 * std::sqrt(25.0f + 7.5f * 7.5f), 0.8f);
  // Corners near the wall's line are past its end.
  for (Vector3 c : path.corners)
    if (std::fabs(c.x) < 0.8f) {
      EXPECT_GE(std::fabs(c.z), 7.0f) << c.ToString();
    }

  // An end off the mesh: no path.
  EXPECT_FALSE(NavMesh::CalculatePath({-5, 0, 0}, {60, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshBake, SourcesFollowTheirTransformAndOnlyActiveOnesCount) {
  Runtime rt;
  AddFloor();
  // The wall turned a quarter round the y axis runs along x.
  NavMeshSource* wall = AddBox("Wall", {0, 1, 0}, {0.6f, 2, 14}, false, 90);
  auto* sys = NavMeshSystem::Get();
  ASSERT_TRUE(sys->Bake());
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::Raycast({0, 0, -5}, {0, 0, 5}, hit, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::Raycast({-5, 0, -3}, {5, 0, -3}, hit, NavMesh::AllAreas));
  // A scaled floor: twice as wide along x.
  wall->gameObject()->SetActive(false);
  ASSERT_TRUE(sys->Bake());
  EXPECT_FALSE(NavMesh::Raycast({0, 0, -5}, {0, 0, 5}, hit, NavMesh::AllAreas));
  GameObject* floor = rt.activeScene()->Find("Floor");
  ASSERT_NE(floor, nullptr);
  floor->transform()->set_localScale({2, 1, 1});
  ASSERT_TRUE(sys->Bake());
  EXPECT_TRUE(NavMesh::SamplePosition({18, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 18}, hit, 0.5f, NavMesh::AllAreas));
}

TEST(NavMeshBake, MeshSourcesAndSlopeLimit) {
  Runtime rt;
  struct Case {
    const char* name;
    float rise;  // height gained over 10 m
    bool walkable;
  };
  const Case cases[] = {{"flat", 0, true}, {"30 degrees", 5.77f, true}, {"60 degrees", 17.3f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = GameObject::Create(c.name);
    auto* src = go->AddComponent<NavMeshSource>();
    src->shape = NavMeshSourceShape::Mesh;
    src->vertices = {{0, 0, 0}, {10, c.rise, 0}, {10, c.rise, 10}, {0, 0, 10}};
    src->indices = {0, 2, 1, 0, 3, 2};  // faces up
    ASSERT_TRUE(NavMeshSystem::Get()->Bake());
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition({5, c.rise / 2, 5}, hit, 1.0f, NavMesh::AllAreas), c.walkable);
    Object::Destroy(go);
    rt.Step(0.016f);
  }
  // Out-of-range indices are skipped with a warning, not read.
  LogCapture log;
  GameObject* go = GameObject::Create("Broken");
  auto* src = go->AddComponent<NavMeshSource>();
  src->shape = NavMeshSourceShape::Mesh;
  src->vertices = {{0, 0, 0}, {10, 0, 10}, {10, 0, 0}};
  src->indices = {0, 1, 7, 0, 1, 2, 5};
  EXPECT_TRUE(NavMeshSystem::Get()->Bake());
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "NavMeshSource on Broken: 1 triangles with out-of-range indices skipped"));
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "NavMeshSource on Broken: index count is not a multiple of 3; the rest is ignored"));
}

TEST(NavMeshBake, WithoutSourcesThereIsNoMeshAndQueriesFindNothing) {
  Runtime rt;
  auto* sys = NavMeshSystem::Get();
  EXPECT_TRUE(sys->Bake());
  EXPECT_FALSE(sys->hasMesh());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100.0f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::Raycast({0, 0, 0}, {1, 0, 0}, hit, NavMesh::AllAreas));
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
}

TEST(NavMeshBake, BadSettingsAreRefused) {
  Runtime rt;
  auto* sys = NavMeshSystem::Get();
  struct Case {
    const char* text;
    void (*edit)(NavMeshBuildSettings&);
  };
  const Case cases[] = {
      {"agentRadius must be > 0", [](NavMeshBuildSettings& s) { s.agentRadius = 0; }},
      {"agentSlope must be in [0, 90)", [](NavMeshBuildSettings& s) { s.agentSlope = 90; }},
      {"cellSize must be > 0.01", [](NavMeshBuildSettings& s) { s.cellSize = NAN; }},
      {"tileSize must be in [8, 200]", [](NavMeshBuildSettings& s) { s.tileSize = 4; }},
      {"tileSize plus the agent border exceeds 255 cells", [](NavMeshBuildSettings& s) { s.tileSize = 200; s.agentRadius = 10; }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    NavMeshBuildSettings s;
    c.edit(s);
    EXPECT_FALSE(sys->SetBuildSettings(s)) << c.text;
    EXPECT_TRUE(log.Contains(LogSeverity::Error, std::string("NavMeshSystem: build settings refused: ") + c.text));
  }
  EXPECT_FLOAT_EQ(sys->buildSettings().agentRadius, 0.5f);
}

TEST(NavMeshBake, ABiggerAgentRadiusKeepsFurtherFromWalls) {
  Runtime rt;
  AddFloor();
  AddWall();
  auto* sys = NavMeshSystem::Get();
  NavMeshBuildSettings s;
  s.agentRadius = 1.0f;
  ASSERT_TRUE(sys->SetBuildSettings(s));
  ASSERT_TRUE(sys->Bake());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, hit, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.x, -1.3f, 0.25f);
}

// Scenes: loading and unloading one re-bakes from the sources of all loaded scenes.
TEST(NavMeshScenes, LoadAndUnloadRebake) {
  Runtime rt;
  SceneManager::SetBuildScenes({"scenes/a.json", "scenes/b.json"});
  SceneManager::SetLoader([](Scene& s) {
    AddFloor(s.buildIndex == 0 ? Vector3(0, 0, 0) : Vector3(30, 0, 0));
    return true;
  });
  auto* sys = NavMeshSystem::Get();
  NavMeshHit hit;
  SceneManager::LoadScene(0);
  EXPECT_TRUE(sys->hasMesh());
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  int bakes = sys->bakeCount();

  SceneManager::LoadScene(1, LoadSceneMode::Additive);
  EXPECT_EQ(sys->bakeCount(), bakes + 1);
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_TRUE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.5f, NavMesh::AllAreas));

  // A scene without sources changes nothing: no bake.
  Scene* empty = SceneManager::CreateScene("empty");
  SceneManager::UnloadSceneAsync(empty);
  rt.Step(0.016f);
  rt.Step(0.016f);
  EXPECT_EQ(sys->bakeCount(), bakes + 1);

  SceneManager::UnloadSceneAsync(1);
  rt.Step(0.016f);
  rt.Step(0.016f);
  EXPECT_EQ(sys->bakeCount(), bakes + 2);
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
}

// A new runtime gets a new system, even at the address of the last one.
TEST(NavMeshScenes, EachRuntimeHasItsOwnSystem) {
  for (int i = 0; i < 2; ++i) {
    Runtime rt;
    auto* sys = NavMeshSystem::Get();
    EXPECT_EQ(sys, NavMeshSystem::Get());
    EXPECT_FALSE(sys->hasMesh()) << "round " << i;
    EXPECT_EQ(sys->bakeCount(), 0);
    AddFloor();
    ASSERT_TRUE(sys->Bake());
  }
}

// ---- cache ----

class NavCache : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(HH_BINARY_DIR) / "nav_cache_test" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    AddFloor();
    AddWall();
    sys = NavMeshSystem::Get();
    sys->SetCacheDirectory(dir.string());
  }
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> out;
    if (std::filesystem::exists(dir))
      for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
    return out;
  }
  bool MeshWorks() {
    NavMeshHit hit;
    return NavMesh::SamplePosition({3, 0, 3}, hit, 0.5f, NavMesh::AllAreas) &&
           NavMesh::Raycast({-5, 0, 0}, {5, 0, 0}, hit, NavMesh::AllAreas);
  }
  Runtime rt;
  std::filesystem::path dir;
  NavMeshSystem* sys = nullptr;
};

TEST_F(NavCache, SecondBakeOfTheSameGeometryComesFromTheCache) {
  ASSERT_TRUE(sys->Bake());
  EXPECT_FALSE(sys->lastBakeFromCache());
  EXPECT_GT(sys->lastBakeMilliseconds(), 0.0f);
  ASSERT_EQ(Files().size(), 1u);
  EXPECT_EQ(Files()[0].extension(), ".nav");

  ASSERT_TRUE(sys->Bake());  // from memory
  EXPECT_TRUE(sys->lastBakeFromCache());
  EXPECT_TRUE(MeshWorks());

  sys->ClearMemoryCache();
  ASSERT_TRUE(sys->Bake());  // from the file
  EXPECT_TRUE(sys->lastBakeFromCache());
  EXPECT_TRUE(MeshWorks());

  // Other geometry, other key: baked afresh into a second file.
  AddBox("Prop", {5, 0.5f, 5}, {1, 1, 1}, false);
  ASSERT_TRUE(sys->Bake());
  EXPECT_FALSE(sys->lastBakeFromCache());
  EXPECT_EQ(Files().size(), 2u);
  // Other settings, other key too.
  NavMeshBuildSettings s;
  s.agentRadius = 0.4f;
  sys->SetBuildSettings(s);
  ASSERT_TRUE(sys->Bake());
  EXPECT_FALSE(sys->lastBakeFromCache());
}

TEST_F(NavCache, DamagedCacheFilesAreIgnoredAndRewritten) {
  ASSERT_TRUE(sys->Bake());
  ASSERT_EQ(Files().size(), 1u);
  const auto file = Files()[0];
  const auto good = std::filesystem::file_size(file);
  struct Damage {
    const char* name;
    void (*apply)(const std::filesystem::path&, uintmax_t);
  };
  const Damage cases[] = {
      {"empty", [](const std::filesystem::path& p, uintmax_t) { std::ofstream(p, std::ios::trunc); }},
      {"short", [](const std::filesystem::path& p, uintmax_t n) { std::filesystem::resize_file(p, n / 2); }},
      {"flipped byte",
       [](const std::filesystem::path& p, uintmax_t n) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(static_cast<std::streamoff>(n / 2));
         char c = 0;
         f.read(&c, 1);
         c = static_cast<char>(c ^ 0x5a);
         f.seekp(static_cast<std::streamoff>(n / 2));
         f.write(&c, 1);
       }},
      {"garbage", [](const std::filesystem::path& p, uintmax_t n) {
         std::ofstream f(p, std::ios::binary | std::ios::trunc);
         for (uintmax_t i = 0; i < n; ++i) f.put(static_cast<char>(i * 31));
       }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    d.apply(file, good);
    sys->ClearMemoryCache();
    ASSERT_TRUE(sys->Bake());
    EXPECT_FALSE(sys->lastBakeFromCache());
    EXPECT_TRUE(MeshWorks());
    EXPECT_EQ(std::filesystem::file_size(file), good);  // rewritten whole
    sys->ClearMemoryCache();
    ASSERT_TRUE(sys->Bake());
    EXPECT_TRUE(sys->lastBakeFromCache());
  }
  // Nothing but the bake files lands in the folder (no temporary left behind).
  EXPECT_EQ(Files().size(), 1u);
}

}  // namespace
