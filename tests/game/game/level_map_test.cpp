// Level maps: what a map becomes, and the errors a person editing one is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "game/game/level_map.h"

namespace game {
namespace {

// Feeds map text to LevelMapParser and checks both outcomes: a filled LevelMap that ToScene turns
// into scene JSON, or a list of errors with line, column and message. kGood is the valid sample, a
// header above the '---' line and a character grid below it. The error tests share one pattern: a
// table of BadMap rows, a Parse that has to fail, and a search through the errors for the expected
// place and text. Later tests look at the wiring between devices, the controller type the header
// selects, and the map files in the content directory. ToScene is called only after Parse has
// succeeded, because it reads the map that Parse filled.
const char* kGood =
    "time: 50\n"
    "groups: Human 2, Monster 1\n"
    "ads: true\n"
    "---\n"
    "#######\n"
    "#S.G.S#\n"
    "#..o..#\n"
    "#S.K.W#\n"
    "#######\n";

// The scene's objects are addressed by position: 0 carries the level controller, 1 the floor, wall
// and crate parts, 2 the markers and 3 the camera. A new object placed before one of these shifts
// the indices used here and in the tests below.
TEST(LevelMap, GoodMapBecomesALevelScene) {
  LevelMap map;
  std::vector<LevelMapError> errors;
  ASSERT_TRUE(LevelMapParser::Parse(kGood, map, errors)) << LevelMapParser::Format("good.map", errors);
  EXPECT_FLOAT_EQ(map.time, 50);
  EXPECT_TRUE(map.ads);
  // The groups line asks for 2 + 1 = 3 characters, and the grid has exactly three 'S' cells to
  // hold them.
  EXPECT_EQ(map.CharacterCount(), 3);
  EXPECT_EQ(map.Width(), 7);
  EXPECT_EQ(map.Height(), 5);
  auto scene = LevelMapParser::ToScene(map);
  auto& objects = scene["objects"];
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[3]["name"], "MapCamera");
  EXPECT_EQ(objects[0]["components"][0]["fields"]["mapCamera"], "MapCamera");
  auto& fields = objects[0]["components"][0]["fields"];
  EXPECT_EQ(fields["levelTime"], 50.0);
  EXPECT_EQ(fields["characterPositions"].size(), 3u);
  // characterProperty has one entry per group, not per character: with one per character in header
  // order, index 1 would be the second Human.
  EXPECT_EQ(fields["characterProperty"][1]["role"], static_cast<int>(Role::Monster));
  // Walls and floors come in row runs: 5 floor runs, top and bottom walls whole.
  int floors = 0, walls = 0, crates = 0;
  // Parts are told apart by name prefix; rfind(prefix, 0) matches only at the start of the name,
  // and the bool adds 0 or 1. Of the 8 walls, 2 are the whole top and bottom rows and 6 are the
  // single cells at both ends of the three middle rows.
  for (auto& part : objects[1]["children"]) {
    std::string name = part["name"];
    floors += name.rfind("Floor_", 0) == 0;
    walls += name.rfind("Wall_", 0) == 0;
    crates += name.rfind("Crate_", 0) == 0;
  }
  EXPECT_EQ(floors, 5);
  EXPECT_EQ(walls, 2 + 3 * 2);
  EXPECT_EQ(crates, 1);
  // Markers for the gold, the key and the weapon picker spot.
  EXPECT_EQ(objects[2]["children"].size(), 3u);
  // The grid is centred: the left spawn column and the right one mirror each other.
  auto& pos = fields["characterPositions"];
  // The first two spawns sit in columns 1 and 5 of a 7-wide grid, two cells either side of the
  // middle column 3, so their x values differ only in sign.
  EXPECT_FLOAT_EQ(pos[0]["position"]["x"].get<float>(), -pos[1]["position"]["x"].get<float>());
}

// One map that must be refused. Line and column count from 1 over the whole text, header included,
// and message is a part of the expected error, not its full wording.
struct BadMap {
  const char* what;
  std::string text;
  int line, column;
  const char* message;
};

TEST(LevelMap, ErrorsNameTheirLineAndColumn) {
  std::vector<BadMap> cases = {
      {"unknown symbol", "groups: Human 1\n---\n####\n#S?#\n####\n", 4, 3, "unknown symbol '?'"},
      {"no spawn", "groups: Human 1\n---\n####\n#..#\n####\n", 3, 1, "no spawn position"},
      {"too few spawns", "groups: Human 2, Monster 1\n---\n#####\n#S.S#\n#####\n", 4, 4, "2 spawn positions for 3"},
      {"unreachable spawn", "groups: Human 2\n---\n#######\n#S.#.S#\n#######\n", 4, 6, "cannot be reached"},
      {"bad header value", "time: soon\ngroups: Human 1\n---\n###\n#S#\n###\n", 1, 7, "time needs a number"},
      {"unknown header", "colour: red\ngroups: Human 1\n---\n###\n#S#\n###\n", 1, 1, "unknown header field"},
      {"bad group", "groups: Wizard 2\n---\n###\n#S#\n###\n", 1, 9, "a group is a role"},
      {"no grid", "groups: Human 1\n", 1, 1, "no '---'"},
      {"unknown controller", "controller: boss\ngroups: Human 1\n---\n###\n#S#\n###\n", 1, 13, "controller needs plain"},
      {"role outside a tutorial", "player_role: Monster\ngroups: Human 1\n---\n###\n#S#\n###\n", 1, 1,
       "player_role is only for the tutorial"},
      {"special chance past one", "special_chance: 2\ngroups: Human 1\n---\n###\n#S#\n###\n", 1, 17, "special_chance needs"},
      {"ambusher outside a portal", "groups: Human 1\n---\n######\n#S.A.#\n######\n", 4, 4, "ambusher 'A' is outside a portal"},
      {"portal with no hiding spot", "groups: Human 1\n---\n######\n#S.X.#\n######\n", 4, 4, "portal 'X' has no hiding spot"},
      {"teaser between two portals", "groups: Human 1\n---\n######\n#SXYX#\n######\n", 4, 4, "has 2 portals beside it"},
      {"two hiding behind one portal", "groups: Human 1\n---\n######\n#SAXY#\n######\n", 4, 4, "has 2 ambushers or teasers"},
      {"hole without partner", "groups: Human 1\n---\n#####\n#S.1#\n#####\n", 4, 4, "hole '1' has no partner"},
      {"hole three times", "groups: Human 1\n---\n#######\n#S2.22#\n#######\n", 4, 6, "hole '2' appears 3 times"},
      {"hole walled in", "groups: Human 1\n---\n######\n#S.#3#\n###3##\n#..o.#\n######\n", 4, 5,
       "hole '3' has no free floor beside it"},
  };
  for (auto& c : cases) {
    LevelMap map;
    std::vector<LevelMapError> errors;
    EXPECT_FALSE(LevelMapParser::Parse(c.text, map, errors)) << c.what;
    // One matching error among those returned is enough. Most of these maps have a Human group and
    // no Monster, which the next test shows to be an error too, so the expected one need not stand
    // alone.
    bool found = false;
    for (auto& e : errors)
      if (e.line == c.line && e.column == c.column && e.message.find(c.message) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.what << ":\n" << LevelMapParser::Format("m.map", errors);
  }
}

// Open floor without walls, with two spawns side by side at the start of the first row, which
// suits a header of one Human and one Monster. Width must be at least 2, since row[1] is written.
std::string Grid(size_t width, size_t height) {
  std::string out;
  for (size_t r = 0; r < height; ++r) {
    std::string row(width, '.');
    if (r == 0) row[0] = row[1] = 'S';
    out += row + "\n";
  }
  return out;
}

// Numbers that parse badly or overflow, and sizes beyond the limits, have to end as errors at
// their own place instead of reaching the level.
TEST(LevelMap, OutOfRangeHeaderValuesAndCountsAreErrorsAtTheirPlace) {
  // The two spawns match the two characters in the groups line below, so the rows that combine
  // both strings differ from a valid map just in the header line put before them.
  const std::string grid = "---\n####\n#SS#\n####\n";
  const std::string two = "groups: Human 1, Monster 1\n";
  std::vector<BadMap> cases = {
      {"infinite time", "time: inf\n" + two + grid, 1, 7, "time needs a number"},
      {"time past a float", "time: 1e39\n" + two + grid, 1, 7, "time needs a number"},
      {"time not a number", "time: nan\n" + two + grid, 1, 7, "time needs a number"},
      {"endless time", "time: 100000\n" + two + grid, 1, 7, "at most 3600"},
      {"infinite cell", "cell: inf\n" + two + grid, 1, 7, "cell needs a number"},
      {"cell not a number", "cell: nan\n" + two + grid, 1, 7, "cell needs a number"},
      {"tiny cell", "cell: 0.001\n" + two + grid, 1, 7, "cell needs a number"},
      {"count past an int", "groups: Human 2147483647, Monster 1\n" + grid, 1, 9, "at most 100 characters"},
      {"count past a long", "groups: Human 99999999999999999999, Monster 1\n" + grid, 1, 9, "at most 100"},
      {"too many together", "groups: Human 60, Monster 60\n" + grid, 1, 9, "120 characters"},
      {"nobody", "groups: Human 0, Monster 0\n" + grid, 1, 9, "at least one Monster"},
      {"no monster", "groups: Human 2\n" + grid, 1, 9, "at least one Monster"},
      {"only monsters", "groups: Monster 2\n" + grid, 1, 9, "at least one Monster and one"},
      {"grid too large", "groups: Human 1, Monster 1\n---\n" + Grid(1000, 1000), 3, 1, "at most 2048 cells a side"},
      {"grid too wide", "groups: Human 1, Monster 1\n---\n" + Grid(3000, 1), 3, 1, "1 cells of 2 units"},
      {"extent too large", "cell: 10\ngroups: Human 1, Monster 1\n---\n" + Grid(100, 100), 4, 1, "square units"},
  };
  for (auto& c : cases) {
    LevelMap map;
    std::vector<LevelMapError> errors;
    EXPECT_FALSE(LevelMapParser::Parse(c.text, map, errors)) << c.what;
    bool found = false;
    for (auto& e : errors)
      if (e.line == c.line && e.column == c.column && e.message.find(c.message) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.what << ":\n" << LevelMapParser::Format("m.map", errors);
  }
  // At the limits a map is still a level: a long corridor and the largest square grid.
  for (const std::string& text : {"groups: Human 1, Monster 1\n---\n" + Grid(2000, 1),
                                  "groups: Human 99, Monster 1\n---\n" + Grid(200, 200)}) {
    LevelMap map;
    std::vector<LevelMapError> errors;
    // The second map asks for 99 + 1 = 100 characters, the most allowed, but Grid supplies two
    // spawns, so the others are written in here. The text "99" occurs in that map alone and serves
    // to pick it out.
    std::string withSpawns = text;
    if (text.find("99") != std::string::npos) {
      // 100 spawn positions along the first row.
      size_t at = withSpawns.find("---\n") + 4;
      // Writing starts just past the four characters of "---\n", and the row is 200 wide, so 100
      // spawns fit without overwriting a line break.
      for (size_t i = 0; i < 100; ++i) withSpawns[at + i] = 'S';
    }
    EXPECT_TRUE(LevelMapParser::Parse(withSpawns, map, errors)) << LevelMapParser::Format("m.map", errors);
  }
}

// In this map 'A' and 'Y' touch each other, yet each has just one 'X' beside it and each 'X' has
// just one of them, so the pairing is unambiguous. An ambusher or teaser shares one object with
// its portal, which gives 6 children: two holes, a puddle, a fire and two portals.
TEST(LevelMap, DevicesBecomeObjectsWiredToEachOther) {
  const char* text =
      "groups: Human 1, Monster 1\n"
      "---\n"
      "#######\n"
      "#S.1.S#\n"
      "#~...F#\n"
      "#..1XA#\n"
      "#...XY#\n"
      "#######\n";
  LevelMap map;
  std::vector<LevelMapError> errors;
  ASSERT_TRUE(LevelMapParser::Parse(text, map, errors)) << LevelMapParser::Format("d.map", errors);
  auto scene = LevelMapParser::ToScene(map);
  auto& objects = scene["objects"];
  // The good map above has no devices and gives 4 objects; the fifth is the Devices parent.
  ASSERT_EQ(objects.size(), 5u);
  auto& devices = objects[4];
  EXPECT_EQ(devices["name"], "Devices");
  ASSERT_EQ(devices["children"].size(), 6u);
  // The pointers refer into scene, so scene must not be changed while they are in use.
  std::map<std::string, const nlohmann::ordered_json*> byName;
  for (auto& d : devices["children"]) byName[d["name"]] = &d;
  // This has to stop the test before the lookups below: operator[] on a missing name would insert
  // a null pointer, which is then dereferenced.
  ASSERT_TRUE(byName.count("Hole_1_0") && byName.count("Hole_1_1"));
  auto& a = *byName["Hole_1_0"];
  auto& b = *byName["Hole_1_1"];
  EXPECT_EQ(a["components"][0]["fields"]["connectedHole"], "Devices/Hole_1_1");
  EXPECT_EQ(b["components"][0]["fields"]["connectedHole"], "Devices/Hole_1_0");
  // The upper hole lands its travellers one cell down the grid (-z), on floor.
  auto& landing = a["children"][0];
  EXPECT_EQ(landing["name"], "Landing");
  EXPECT_FLOAT_EQ(landing["position"][2].get<float>(), -map.cell);
  int puddles = 0, fires = 0;
  for (auto& d : devices["children"]) {
    std::string type = d["components"][0]["type"];
    puddles += type == "Puddle";
    fires += type == "Fire";
  }
  EXPECT_EQ(puddles, 1);
  EXPECT_EQ(fires, 1);
  int ambushers = 0, teasers = 0;
  for (auto& d : devices["children"]) {
    // Portals are the children with two components, the opener first and the one hiding behind it
    // second. Holes, puddles and fires are passed over.
    if (d["components"].size() < 2) continue;
    EXPECT_EQ(d["components"][0]["type"], "PortalOpener");
    std::string type = d["components"][1]["type"];
    ambushers += type == "Ambusher";
    teasers += type == "Teaser";
    // References between objects are written as paths from the scene root, so the object's own
    // name has to appear in the path to its spot.
    EXPECT_EQ(d["components"][1]["fields"]["hidingSpot"], "Devices/" + d["name"].get<std::string>() + "/Spot");
  }
  EXPECT_EQ(ambushers, 1);
  EXPECT_EQ(teasers, 1);
}

TEST(LevelMap, TheHeaderPicksTheLevelsController) {
  struct Case {
    const char* header;
    const char* type;
  };
  // An empty header and "controller: plain" must give the same type, which makes plain the
  // default.
  for (Case k : {Case{"", "LevelManager"}, Case{"controller: plain\n", "LevelManager"},
                 Case{"controller: tutorial\nplayer_role: Monster\n", "LevelTutorialManager"},
                 Case{"controller: coins\ncoin_drop: 5\nspecial_chance: 0.25\n", "LevelCounterStrikeManager"}}) {
    LevelMap map;
    std::vector<LevelMapError> errors;
    std::string text = std::string(k.header) + "groups: Human 1, Monster 1\n---\n####\n#SS#\n####\n";
    ASSERT_TRUE(LevelMapParser::Parse(text, map, errors)) << LevelMapParser::Format("c.map", errors);
    auto scene = LevelMapParser::ToScene(map);
    auto& component = scene["objects"][0]["components"][0];
    EXPECT_EQ(component["type"], k.type) << k.header;
    // Both sides are C strings, so one is wrapped in std::string to compare the text and not the
    // addresses.
    if (std::string(k.type) == "LevelTutorialManager") {
      EXPECT_EQ(component["fields"]["tutorialPlayerRole"], static_cast<int>(Role::Monster));
    }
    if (std::string(k.type) == "LevelCounterStrikeManager") {
      EXPECT_EQ(component["fields"]["minGoldDrop"], 5);
      EXPECT_FLOAT_EQ(component["fields"]["chanceLumoraSpawn"].get<float>(), 0.25f);
      EXPECT_EQ(component["fields"]["goldParameter"], "param_gold");
    }
  }
}

TEST(LevelMap, ShippedMapsAreValid) {
  int count = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::string(HH_CONTENT_DIR) + "/levels")) {
    if (entry.path().extension() != ".map") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    LevelMap map;
    std::vector<LevelMapError> errors;
    EXPECT_TRUE(LevelMapParser::Parse(ss.str(), map, errors))
        << LevelMapParser::Format(entry.path().string(), errors);
    ++count;
  }
  // Without a minimum count, a directory with no map files would pass, since the loop would check
  // nothing.
  EXPECT_GE(count, 5);
}

}  // namespace
}  // namespace game
