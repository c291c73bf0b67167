// What a level map gives play beyond its walls: the skies it draws from, which way each spawn
// faces, and spot markers that leave nothing to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "engine/render/render_settings.h"
#include "game/game/level_map.h"
#include "game/game/template_storage.h"
#include "level_fixture.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// Follows level maps from text to play. Header and grid text is parsed into a LevelMap, turned
// into scene JSON, and both are checked for skies, spawn headings and marker objects, with small
// grids and with the shipped levels. The later tests leave the parser aside and set the same kind
// of data on a level component, to see which sky is drawn and which way characters face. Sky draws
// depend on the random seed, so those tests seed before drawing.
LevelMap ParseOk(const std::string& text) {
  LevelMap map;
  std::vector<LevelMapError> errors;
  EXPECT_TRUE(LevelMapParser::Parse(text, map, errors)) << LevelMapParser::Format("test.map", errors);
  return map;
}

std::string WithGrid(const std::string& header, const std::string& grid) {
  return "groups: Human 1, Monster 1\n" + header + "---\n" + grid;
}

/// A level needs a spawn for each of its two characters: the grid's last floor cell becomes the
/// second. Spawns are floor to the view, so this changes no facing.
std::string WithSecondSpawn(std::string grid) {
  // Only the last floor cell changes, and a grid without one comes back as it was.
  size_t at = grid.rfind('.');
  if (at != std::string::npos) grid[at] = 'S';
  return grid;
}

// Every component type found under an object, its children included.
void ComponentTypes(const Json& o, std::set<std::string>& out) {
  if (o.contains("components"))
    for (auto& c : o["components"]) out.insert(c["type"].get<std::string>());
  if (o.contains("children"))
    for (auto& ch : o["children"]) ComponentTypes(ch, out);
}

// Spaces around the commas do not matter and the written order is kept. A header without a sky
// line gives an empty list, which a level takes as leave to draw from every environment.
TEST(LevelMapSky, HeaderListsTheSkiesALevelDrawsFrom) {
  struct Case {
    const char* header;
    std::vector<std::string> skies;
  } cases[] = {
      {"", {}},
      {"sky: sky_day\n", {"sky_day"}},
      {"sky: sky_day, sky_dusk\n", {"sky_day", "sky_dusk"}},
      {"sky:sky_dusk ,sky_day\n", {"sky_dusk", "sky_day"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    LevelMap map = ParseOk(WithGrid(c.header, "####\n#SS#\n####\n"));
    EXPECT_EQ(map.skies, c.skies);
    auto scene = LevelMapParser::ToScene(map);
    // The level's own fields sit on the first component of the scene's first object.
    EXPECT_EQ(scene["objects"][0]["components"][0]["fields"]["skyNames"].get<std::vector<std::string>>(), c.skies);
  }
  // An empty name between commas, two names without a comma and a trailing comma are all refused,
  // each with an error on the header's line that mentions the sky.
  for (const char* bad : {"sky: sky_day,,sky_dusk\n", "sky: sky_day sky_dusk\n", "sky: sky_day,\n"}) {
    SCOPED_TRACE(bad);
    LevelMap map;
    std::vector<LevelMapError> errors;
    EXPECT_FALSE(LevelMapParser::Parse(WithGrid(bad, "####\n#SS#\n####\n"), map, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_NE(errors[0].message.find("sky"), std::string::npos);
  }
}

TEST(LevelMapSpawns, EachSpawnFacesItsLongestClearView) {
  // Heading 0 faces +z (up the grid), 90 faces +x (right).
  struct Case {
    // The grids are read from the top down with north at the top. In the corner case the diagonal
    // wins because three diagonal cells reach about 4.2 cell widths against 3 along either wall;
    // in the tie, east and west both have two free cells and 90 comes before 270.
    const char* what;
    const char* grid;
    float facing;
  } cases[] = {
      {"west end of a corridor faces east", "#######\n#S....#\n#######\n", 90},
      {"east end of a corridor faces west", "#######\n#....S#\n#######\n", 270},
      {"foot of a corridor faces north", "###\n#.#\n#.#\n#.#\n#S#\n###\n", 0},
      {"head of a corridor faces south", "###\n#S#\n#.#\n#.#\n###\n", 180},
      {"against the north wall of a room faces into it", "#######\n#..S..#\n#.....#\n#.....#\n#.....#\n#######\n", 180},
      {"a crate in front turns it aside", "#########\n#.......#\n#.......#\n#o......#\n#S......#\n#########\n", 90},
      {"a corner faces along the diagonal", "######\n#S...#\n#....#\n#....#\n#....#\n######\n", 135},
      {"a tie keeps the first heading clockwise from north", "#######\n#..S..#\n#######\n", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Where the case's own spawn sits, before the second one is added.
    std::string grid(c.grid);
    size_t at = grid.find('S');
    // The row is the number of newlines before the S, and the column its distance from the start
    // of that line. In the foot-of-a-corridor grid the S is at offset 17 after four newlines, the
    // last at 15, so row 4 and column 17 - 16 = 1.
    int row = static_cast<int>(std::count(grid.begin(), grid.begin() + static_cast<long>(at), '\n'));
    int column = static_cast<int>(at - (grid.rfind('\n', at) == std::string::npos ? 0 : grid.rfind('\n', at) + 1));
    LevelMap map = ParseOk(WithGrid("", WithSecondSpawn(grid)));
    // A crate is a spot too, so the one grid that has it yields three spots and the others two.
    ASSERT_EQ(map.spots.size(), 2u + (grid.find('o') != std::string::npos));
    const LevelMapSpot* spawn = nullptr;
    size_t index = 0, spawns = 0;
    for (auto& s : map.spots) {
      if (s.symbol != 'S') continue;
      if (s.row == row && s.column == column) {
        spawn = &s;
        // Counts spawns only, skipping the crate, because characterPositions has one entry per
        // spawn in the order of the spots. The list index would point past the right entry.
        index = spawns;
      }
      ++spawns;
    }
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(map.OpenFacing(spawn->row, spawn->column), c.facing);
    auto scene = LevelMapParser::ToScene(map);
    auto& positions = scene["objects"][0]["components"][0]["fields"]["characterPositions"];
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_FLOAT_EQ(positions[index]["facing"].get<float>(), c.facing);
  }
}

TEST(LevelMapSpots, MarkersDrawNothingInTheShippedLevels) {
  int maps = 0, markers = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::string(HH_CONTENT_DIR) + "/levels")) {
    if (entry.path().extension() != ".map") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    LevelMap map = ParseOk(ss.str());
    auto scene = LevelMapParser::ToScene(map);
    ++maps;
    for (auto& o : scene["objects"]) {
      if (o["name"] != "Markers") continue;
      for (auto& m : o["children"]) {
        ++markers;
        std::set<std::string> types;
        ComponentTypes(m, types);
        // The set must equal LevelMarker alone, so any further component on a marker or on an
        // object below it fails the test.
        EXPECT_EQ(types, std::set<std::string>{"LevelMarker"}) << m.dump();
      }
    }
  }
  // The minimum counts keep the test from passing when no map or no marker was found.
  EXPECT_GE(maps, 5);
  EXPECT_GT(markers, 10);
}

}  // namespace

namespace testing {
namespace {

// Makes ApplySky public so that a test can draw a sky without running a whole level.
class SkyLevel : public LevelManager {
 public:
  using LevelManager::ApplySky;
};

class LevelSky : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("Store");
    store = go->AddComponent<TemplateStorage>();
    TemplateStorage::Instance = store;
    for (const char* name : {"sky_day", "sky_dusk", "sky_night"}) {
      MapEnvironment e;
      e.skybox = name;
      // The factor is the number of environments stored so far, giving reds of 0, 0.25 and 0.5.
      // Each sky needs a red of its own, as that is how a draw is recognised.
      e.horizonColor = {static_cast<float>(store->MapEnvironments.size()) * 0.25f, 0, 0, 1};
      store->MapEnvironments.push_back(e);
    }
    sky = go->AddComponent<SkyLevel>();
    rt->EndBuild(go);
  }
  /// The environment the sky was drawn from, by its horizon colour.
  std::string Drawn() {
    // Exact comparison works because these values are copied through unchanged. An empty result
    // means the fog colour belongs to none of the environments.
    for (auto& e : store->MapEnvironments)
      if (engine::RenderSettings::fogColor.r == e.horizonColor.r) return e.skybox;
    return "";
  }
  // Reseeds before each draw, from 1 up to the given number, and collects the distinct skies. The
  // outcome is therefore the same on every run.
  std::set<std::string> DrawsOverSeeds(int seeds) {
    std::set<std::string> seen;
    for (int seed = 1; seed <= seeds; ++seed) {
      engine::Random::InitState(static_cast<uint64_t>(seed));
      sky->ApplySky();
      seen.insert(Drawn());
    }
    return seen;
  }
  TemplateStorage* store = nullptr;
  SkyLevel* sky = nullptr;
};

TEST_F(LevelSky, ALevelDrawsItsSkyAmongItsListedEnvironments) {
  sky->skyNames = {"sky_day", "sky_dusk"};
  // Equality checks both directions: each listed sky turns up within 40 seeds, and the unlisted
  // sky_night does not.
  EXPECT_EQ(DrawsOverSeeds(40), (std::set<std::string>{"sky_day", "sky_dusk"}));
  // The same seed draws the same sky.
  engine::Random::InitState(5);
  sky->ApplySky();
  std::string first = Drawn();
  engine::Random::InitState(5);
  sky->ApplySky();
  EXPECT_EQ(Drawn(), first);
}

TEST_F(LevelSky, OneListedSkyStaysFixedAndNoneDrawsFromAll) {
  sky->skyNames = {"sky_dusk"};
  EXPECT_EQ(DrawsOverSeeds(20), std::set<std::string>{"sky_dusk"});
  sky->skyNames.clear();
  EXPECT_EQ(DrawsOverSeeds(60), (std::set<std::string>{"sky_day", "sky_dusk", "sky_night"}));
  // Neither a single sky nor an empty list is a mistake, so no warning may have been logged before
  // the unknown name is tried.
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning), 0);
  // A name no environment has is left out, with a warning naming it.
  sky->skyNames = {"sky_mars", "sky_night"};
  // The unknown name takes no share of the draws: all ten fall to the one remaining sky.
  EXPECT_EQ(DrawsOverSeeds(10), std::set<std::string>{"sky_night"});
  EXPECT_GT(log.Count(engine::LogSeverity::Warning), 0);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "sky_mars"));
}

using LevelSpawnFacing = LevelFixture;

TEST_F(LevelSpawnFacing, CharactersFaceTheirPositionsHeadingOrTheDefault) {
  MakeLevel(2, 1, 60);
  level->playerRole = Role::Human;
  // Headings are set before the level starts because the characters are turned when they are
  // spawned. Position i belongs to character i.
  level->characterPositions[0].facing = 90;
  level->characterPositions[1].facing = 270;
  // The third keeps no heading: a computer-controlled character's default, 180.
  gm->StartCurrentLevel();
  ASSERT_EQ(level->Characters().size(), 3u);
  auto forward = [&](size_t i) { return level->Characters()[i]->transform()->forward(); };
  // Heading 90 looks along +x, 270 along -x and 180 along -z. The small tolerance covers rounding
  // in the rotation.
  EXPECT_NEAR(forward(0).x, 1.0f, 1e-4f);
  EXPECT_NEAR(forward(1).x, -1.0f, 1e-4f);
  EXPECT_NEAR(forward(2).z, -1.0f, 1e-4f);
}

}  // namespace
}  // namespace testing
}  // namespace game
