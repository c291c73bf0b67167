// The shop in a real headless run: coins from the save buy a skin by taps, the shop closes,
// and the next level's player character wears it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scenario_run.h"

namespace fs = std::filesystem;
using scenario::Events;
using scenario::RunGame;

namespace {

// Each test feeds the built game a script of taps and judges the run afterwards by its exit status
// and event log, and the purchase also by the saved preferences. Data() points successive
// processes at one save under the scratch folder, so coins stored by a first run are there for the
// scripted one, and Pref() reads what that run left. The order of the calls matters, since RunGame
// returns only once its process has ended.
struct ShopRun : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-shop-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // The folder name holds the process id but not the test's name, so tests run in one process
  // share the path; removing it here gives the next one an empty save.
  void TearDown() override { fs::remove_all(dir); }
  std::string Data() const { return "--data-dir " + (dir / "data").string(); }
  std::string Pref(const std::string& key) {
    auto r = RunGame(Data() + " prefs get " + key);
    EXPECT_EQ(r.status, 0) << r.out;
    // Keeps the first line only; without a newline, find gives npos and substr returns the whole
    // output.
    return r.out.substr(0, r.out.find('\n'));
  }
  fs::path dir;
};

TEST_F(ShopRun, ASkinBoughtWithTapsIsWornInTheNextLevel) {
  ASSERT_EQ(RunGame(Data() + " prefs set GOLD int 2000").status, 0);
  fs::path script = dir / "shop.txt", events = dir / "events.jsonl";
  // The lobby's buttons come once the camera has glided to the lobby view.
  std::ofstream(script) << "until LOBBY 30\n"
                           "wait 2\n"
                           "tap UiMainLobby/btnSkin\n"
                           "tap ShopCharacter/tabSkin\n"
                           "tap ShopCharacter/skin3_btnCoin\n"
                           "tap ShopCharacter/skin3_btnUse\n"
                           "tap ShopCharacter/btnBack\n"
                           "wait 0.5\n"
                           "tap UiMainLobby/btnHide\n"
                           "until IN_GAME 30\n"
                           "quit\n";
  // The temporary stream above is destroyed at the end of its statement, so the script is flushed
  // and closed before the game starts.
  auto r = RunGame("--headless --seed 3 " + Data() + " --script " + script.string() + " --events " + events.string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Pref("GOLD"), "750");  // skin 3 sells for 1250
  EXPECT_EQ(Pref("DataEquipSkinSKIN"), "3");
  bool shopOpened = false, shopClosed = false;
  int starts = 0;
  for (const auto& e : Events(events)) {
    // The conditional yields one of the two flags itself, which is then set. Events are walked in
    // log order, so shopClosed is still false at a level_start logged before the shop was hidden.
    if (e["type"] == "screen" && e["screen"] == "ShopCharacter") (e["shown"].get<bool>() ? shopOpened : shopClosed) = true;
    if (e["type"] == "log") {
      EXPECT_NE(e["severity"], "error") << e.dump();
    }
    if (e["type"] != "level_start") continue;
    ++starts;
    EXPECT_TRUE(shopClosed) << "the level started with the shop still open";
    int players = 0;
    for (const auto& c : e["characters"]) {
      // Checked for bots too, and before the lookup below, because operator[] on a const json
      // object must not be given a missing key.
      ASSERT_TRUE(c.contains("skin")) << c.dump();
      if (!c["player"].get<bool>()) continue;
      ++players;
      EXPECT_EQ(c["skin"], 3) << c.dump();
    }
    EXPECT_EQ(players, 1);
  }
  EXPECT_TRUE(shopOpened);
  // Without this count, a log with no level_start would skip the skin checks and still pass.
  EXPECT_EQ(starts, 1);
}

TEST_F(ShopRun, TheShopOpensAgainAfterALevelHasComeAndGone) {
  // The preview's stage and pets are made on the first opening and kept: the next level's
  // scene must not take them along.
  scenario::CopyContentWithLevelTime(dir / "content", 3);
  fs::path script = dir / "again.txt", events = dir / "events.jsonl";
  // Used twice in the script, so the same taps run before and after the level.
  const char* shop = "tap UiMainLobby/btnSkin\ntap ShopCharacter/tabPet\ntap ShopCharacter/pet1_btnView\nwait 0.5\n";
  std::ofstream(script) << "until LOBBY 30\nwait 2\n" << shop
                        << "tap ShopCharacter/btnBack\nwait 0.3\ntap UiMainLobby/btnHide\nuntil END_GAME 60\nwait 2\n"
                           "tap UiLose/btnRetry\nuntil LOBBY 30\nwait 2\n"
                        << shop << "tap ShopCharacter/btnBack\nquit\n";
  auto r = RunGame("--headless --seed 3 --content " + (dir / "content").string() + " " + Data() + " --script " +
                   script.string() + " --events " + events.string());
  ASSERT_EQ(r.status, 0) << r.out;
  int opened = 0, levels = 0;
  for (const auto& e : Events(events)) {
    if (e["type"] == "screen" && e["screen"] == "ShopCharacter" && e["shown"].get<bool>()) ++opened;
    if (e["type"] == "level_end") ++levels;
    if (e["type"] == "log") {
      EXPECT_NE(e["severity"], "error") << e.dump();
    }
  }
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(levels, 1);
}

}  // namespace
