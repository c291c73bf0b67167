// Whole levels played by the executable, checked through the event log and the summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;
using scenario::Events;
using scenario::RunGame;

class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-play-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

struct Counts {
  int humans = 0, monsters = 0;
};

/// The living humans and monsters of the last level in the log, from its level_start and the
/// deaths and role changes that followed while it was the level played (a bite finishing its
/// turn in the frame of the result still counts). Also tells whether the level before it
/// ended by its timer (its monsters blew up one by one after its level_end).
Counts LastLevelCounts(const std::vector<nlohmann::json>& ev, bool& previousEndedByTimer) {
  std::map<std::string, std::string> roles;  // living characters of the last level
  std::set<std::string> own;                 // every character the last level started with
  Counts c;
  bool afterEnd = false;
  int explosions = 0;
  previousEndedByTimer = false;
  for (auto& e : ev) {
    std::string type = e["type"];
    if (type == "level_start") {
      previousEndedByTimer = afterEnd && explosions > 0;
      roles.clear();
      own.clear();
      for (auto& ch : e["characters"]) {
        roles[ch["name"]] = ch["role"];
        own.insert(ch["name"].get<std::string>());
      }
      afterEnd = false;
      explosions = 0;
    } else if (type == "level_end") {
      afterEnd = true;
    } else if (type == "died") {
      if (afterEnd && e["killer"].is_null()) ++explosions;
      roles.erase(e["character"].get<std::string>());
    } else if (type == "role_changed" && own.count(e["character"].get<std::string>())) {
      // A role given to one of the level's own characters that had died is a revive: it counts again.
      roles[e["character"]] = e["role"];
    }
  }
  for (auto& [name, role] : roles) (role == "Monster" ? c.monsters : c.humans) += 1;
  return c;
}

TEST_F(Play, AfterALevelDecidedByTheTimerTheNextLevelCountsOnlyItsOwnCharacters) {
  // Levels of 3 s: the player outlasts or runs out of the timer, and the monsters blow up.
  scenario::CopyContentWithLevelTime(dir / "content", 3);
  int checked = 0;
  for (int levels = 2; levels <= 5; ++levels) {
    fs::remove_all(dir / "data");
    auto r = RunGame("--headless --autoplay --seed 5 --summary --levels " + std::to_string(levels) + " --content " +
                     (dir / "content").string() + " --data-dir " + (dir / "data").string() + " --events " +
                     (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << r.out;
    bool previousByTimer = false;
    Counts want = LastLevelCounts(Events(dir / "ev"), previousByTimer);
    if (!previousByTimer) continue;
    ++checked;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Level counts: humans (\\d+)   monsters (\\d+)"))) << r.out;
    EXPECT_EQ(std::stoi(m[1]), want.humans) << "level " << levels << "\n" << r.out;
    EXPECT_EQ(std::stoi(m[2]), want.monsters) << "level " << levels << "\n" << r.out;
  }
  ASSERT_GT(checked, 0) << "no level followed one decided by the timer";
}

/// Pixels in the middle of a picture (a box of the given fractions) that are strongly red: the
/// monster player's figure in the look of these runs.
int RedPixelsInTheMiddle(const std::string& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
  if (!data) return -1;
  int red = 0;
  for (int y = h / 5; y < h * 9 / 10; ++y)
    for (int x = w * 3 / 10; x < w * 7 / 10; ++x) {
      const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 3;
      red += p[0] > p[1] + 60 && p[0] > p[2] + 60;
    }
  stbi_image_free(data);
  return red;
}

TEST_F(Play, TheCameraPulledInByAWallDoesNotLookIntoThePlayersHead) {
  // Seed 4 plays the tutorial as a monster (a red figure) from a spawn by a wall, facing into
  // the open. Turned round (a drag across the window's width), the boom hangs over the open
  // floor a few units off; turned back, the wall behind pulls the camera into the figure.
  std::ofstream(dir / "s") << "until LOBBY 30\nstart\nuntil IN_GAME 30\nwait 2\nlook 1280 0\nwait 1\n"
                              "screenshot " << (dir / "far.png").string() << "\nlook 1280 0\nwait 0.5\n"
                              "screenshot " << (dir / "near.png").string() << "\nquit\n";
  auto r = RunGame("--headless --seed 4 --data-dir " + (dir / "data").string() + " --script " + (dir / "s").string());
  if (r.status == 1 && r.out.find("no renderer") != std::string::npos) GTEST_SKIP() << r.out;
  if (r.status == 2 && r.out.find("cannot open the renderer") != std::string::npos) GTEST_SKIP() << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  // A few units off, the figure shows in the middle of the view.
  EXPECT_GT(RedPixelsInTheMiddle((dir / "far.png").string()), 2000);
  // With the camera inside its reach it is hidden: the view is the level, not a head.
  EXPECT_LT(RedPixelsInTheMiddle((dir / "near.png").string()), 200);
}

}  // namespace
