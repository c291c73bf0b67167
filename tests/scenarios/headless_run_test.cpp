// Runs of the built executable, as players' tools and outside tests use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

using scenario::Events;
using scenario::ReadFile;
using scenario::Result;
using scenario::RunGame;

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Script(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
  fs::path dir;
};

TEST_F(Headless, BootsThroughTheLoadingAndStartScenesToTheLobby) {
  auto script = Script("s", "until LOBBY 30\nquit\n");
  auto r = RunGame("--headless --seed 1 --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string() +
               " --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  auto ev = Events(dir / "ev");
  std::vector<int> loaded;
  std::vector<std::string> states;
  for (auto& e : ev) {
    ASSERT_TRUE(e.contains("t") && e.contains("frame") && e.contains("type"));
    if (e["type"] == "scene_loaded") loaded.push_back(e["build_index"].get<int>());
    if (e["type"] == "state") states.push_back(e["state"].get<std::string>());
  }
  // Loading scene, start scene, then the tutorial scene a fresh install plays first.
  EXPECT_EQ(loaded, (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(states, (std::vector<std::string>{"LOBBY"}));
  // The first run saved its completed progress record.
  auto get = RunGame("--data-dir " + (dir / "data").string() + " prefs get DataLevel");
  EXPECT_EQ(get.status, 0) << get.out;
  EXPECT_NE(get.out.find("\"levelType\":1"), std::string::npos) << get.out;
}

TEST_F(Headless, SameSeedAndScriptGiveTheSameEventLog) {
  auto script = Script("s", "until LOBBY 30\nstart\nuntil IN_GAME 30\nwait 5\nquit\n");
  std::string a, b;
  for (auto* out : {&a, &b}) {
    fs::remove_all(dir / "data");
    auto r = RunGame("--headless --seed 42 --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string() +
                 " --script " + script);
    ASSERT_EQ(r.status, 0) << r.out;
    *out = ReadFile(dir / "ev");
  }
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST_F(Headless, AutoplayPlaysLevelsAndProgressIsSaved) {
  // The first seed of the list whose three levels hold both a win and a loss (the bot taps
  // through the screens as a player would, and outcomes move with every change of play):
  // both outcomes then pass through the record.
  int starts = 0, ends = 0, wins = 0;
  std::vector<std::string> states;
  for (int seed : {25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    fs::remove_all(dir / "data");
    auto r = RunGame("--headless --autoplay --levels 3 --seed " + std::to_string(seed) + " --summary --data-dir " +
                     (dir / "data").string() + " --events " + (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << r.out;
    // A revive plays on in its level and gives that level a second result: a seed with one
    // holds fewer starts than results, so it is passed over too.
    int w = 0, n = 0, s = 0;
    for (auto& e : Events(dir / "ev")) {
      if (e["type"] == "level_end") ++n, w += e["result"] == "Win";
      s += e["type"] == "level_start";
    }
    if (w > 0 && w < n && s == n) break;
  }
  for (auto& e : Events(dir / "ev")) {
    if (e["type"] == "level_start") {
      ++starts;
      EXPECT_FALSE(e["characters"].empty());
    }
    if (e["type"] == "level_end") {
      ++ends;
      // Each level is played at the number the wins before it reached.
      EXPECT_EQ(e["display_level"].get<int>(), 1 + wins) << e.dump();
      wins += e["result"] == "Win";
    }
    if (e["type"] == "state" && e["state"] != "CHOOSE_ROLE") states.push_back(e["state"]);
  }
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(starts, 3);
  // Without a win and a loss the record checks below prove nothing: pick another seed.
  EXPECT_GT(wins, 0);
  EXPECT_LT(wins, ends);
  // Each level goes lobby, role card, countdown (not on the tutorial), play, end.
  ASSERT_GE(states.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 5),
            (std::vector<std::string>{"LOBBY", "SHOW_ROLE", "PRE_START_GAME", "IN_GAME", "END_GAME"}));
  auto display = RunGame("--data-dir " + (dir / "data").string() + " prefs get DataLevel");
  ASSERT_EQ(display.status, 0);
  auto rec = nlohmann::json::parse(display.out);
  EXPECT_EQ(rec["displayLevel"].get<int>(), 1 + wins);
}

TEST_F(Headless, AutoplayedLevelsArmHumansFromPickersWhoKillMonsters) {
  // Kills depend on who meets whom: a few seeds of a dozen levels each show both, while with
  // pickers that never arm anybody no seed does.
  int armed = 0, monstersKilled = 0;
  for (int seed = 1; seed <= 3 && (armed == 0 || monstersKilled == 0); ++seed) {
    fs::remove_all(dir / "data");
    auto r = RunGame("--headless --autoplay --levels 12 --seed " + std::to_string(seed) + " --data-dir " +
                     (dir / "data").string() + " --events " + (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::string> roles;  // of the level being played
    bool inLevel = false;
    for (auto& e : Events(dir / "ev")) {
      if (e["type"] == "level_start") {
        inLevel = true;
        roles.clear();
        for (auto& c : e["characters"]) roles[c["name"]] = c["role"];
      } else if (e["type"] == "level_end") {
        inLevel = false;
      } else if (e["type"] == "role_changed") {
        std::string to = e["role"];
        // In play only a picker on the ground arms a human.
        if (inLevel && roles[e["character"]] != "Monster" && (to == "Sword" || to == "Hunter" || to == "Bat")) ++armed;
        roles[e["character"]] = to;
      } else if (e["type"] == "died") {
        if (inLevel && roles[e["character"]] == "Monster" && !e["killer"].is_null()) ++monstersKilled;
      } else if (e["type"] == "log") {
        EXPECT_EQ(e["text"].get<std::string>().find("Empty model"), std::string::npos) << e.dump();
        // Levels played, lost, revived and replaced leave no error behind.
        EXPECT_NE(e["severity"], "error") << e.dump();
      }
    }
  }
  EXPECT_GT(armed, 0) << "nobody took a weapon picker";
  EXPECT_GT(monstersKilled, 0) << "no monster was killed in play";
}

struct BadArgs {
  const char* args;
  const char* mentions;
};

TEST_F(Headless, BadArgumentsExitTwoNamingTheProblem) {
  std::vector<BadArgs> cases = {
      {"--frobnicate", "--frobnicate"},
      {"--headless --script /nonexistent/script.txt", "/nonexistent/script.txt"},
      {"--headless --seed banana", "--seed"},
      {"--headless --levels", "--levels"},
  };
  for (auto& c : cases) {
    auto r = RunGame(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.args << "\n" << r.out;
  }
  auto script = Script("bad", "until LOBBY\njump 3\n");
  auto r = RunGame("--headless --script " + script);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("jump"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(":2:"), std::string::npos) << r.out;
}

TEST_F(Headless, AFailedScriptStepExitsOne) {
  auto timeout = Script("t", "until END_GAME 2\n");
  auto r = RunGame("--headless --data-dir " + (dir / "d").string() + " --script " + timeout);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("timed out"), std::string::npos) << r.out;
  auto tap = Script("tap", "until LOBBY 30\ntap UiMainLobby/btnNowhere\n");
  r = RunGame("--headless --data-dir " + (dir / "d").string() + " --script " + tap);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("UiMainLobby/btnNowhere"), std::string::npos) << r.out;
}

// The settings panel pauses the game: a wait, and an until's timeout, still end, in real
// seconds of the paused frames, instead of holding the run for ever.
TEST_F(Headless, WaitsAndTimeoutsEndWhileTheSettingsPanelPausesTheGame) {
  auto script = Script("s",
                       "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnSetting\nwait 1\n"
                       "tap UISetting/btnCloseSetting\nwait 0.5\nquit\n");
  auto r = RunGame("--headless --seed 1 --data-dir " + (dir / "d").string() + " --events " + (dir / "ev").string() +
                   " --script " + script, 60);
  ASSERT_EQ(r.status, 0) << r.out;
  int opened = -1, closed = -1;
  for (auto& e : Events(dir / "ev")) {
    if (e["type"] != "screen" || e["screen"] != "UISetting") continue;
    (e["shown"].get<bool>() ? opened : closed) = e["frame"].get<int>();
  }
  ASSERT_GE(opened, 0);
  // Closed a second of frames later, not at once and not never.
  EXPECT_EQ(closed - opened, 60) << r.out;
  auto stuck = Script("u", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnSetting\nuntil IN_GAME 2\n");
  r = RunGame("--headless --seed 1 --data-dir " + (dir / "d").string() + " --script " + stuck, 60);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("timed out"), std::string::npos) << r.out;
}

TEST_F(Headless, MaxSecondsEndsCleanly) {
  auto r = RunGame("--headless --max-seconds 2 --data-dir " + (dir / "d").string() + " --events " + (dir / "ev").string());
  EXPECT_EQ(r.status, 0) << r.out;
  auto ev = Events(dir / "ev");
  ASSERT_FALSE(ev.empty());
  EXPECT_LE(ev.back()["t"].get<double>(), 2.0);
}

TEST_F(Headless, PrefsToolEditsTheSave) {
  std::string d = "--data-dir " + (dir / "p").string() + " prefs ";
  EXPECT_EQ(RunGame(d + "set GOLD int 250").status, 0);
  EXPECT_EQ(RunGame(d + "set Volume float 0.5").status, 0);
  EXPECT_EQ(RunGame(d + "set Name text 'x y'").status, 0);
  auto get = RunGame(d + "get GOLD");
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "250\n");
  auto list = RunGame(d + "list");
  EXPECT_NE(list.out.find("GOLD\tint\t250"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Name\ttext\tx y"), std::string::npos) << list.out;
  EXPECT_EQ(RunGame(d + "delete GOLD").status, 0);
  EXPECT_EQ(RunGame(d + "get GOLD").status, 1);
  EXPECT_EQ(RunGame(d + "set GOLD int lots").status, 2);
  EXPECT_EQ(RunGame(d + "explode").status, 2);
  // A coin count set by hand is what the next run's profile holds.
  RunGame(d + "set GOLD int 75");
  auto s = RunGame("--headless --max-seconds 1 --summary --data-dir " + (dir / "p").string());
  EXPECT_NE(s.out.find("coins 75"), std::string::npos) << s.out;
}

TEST_F(Headless, LevelsCheckReportsMapErrorsWithTheirPosition) {
  auto good = RunGame("levels check " + std::string(HH_CONTENT_DIR) + "/levels/level_1.map");
  EXPECT_EQ(good.status, 0) << good.out;
  fs::path bad = dir / "bad.map";
  std::ofstream(bad) << "groups: Human 3\n---\n#####\n#S.?#\n#####\n";
  auto r = RunGame("levels check " + bad.string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find(bad.string() + ":4:4: unknown symbol '?'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("spawn positions for 3"), std::string::npos) << r.out;
}

}  // namespace

namespace {

/// The run's screen lines as "Name+" / "Name-", and its states.
std::vector<std::string> ScreenLines(const std::vector<nlohmann::json>& ev, const std::string& screen) {
  std::vector<std::string> out;
  for (auto& e : ev)
    if (e["type"] == "screen" && e["screen"] == screen) out.push_back(screen + (e["shown"].get<bool>() ? "+" : "-"));
  return out;
}

int ProfileCoins(const std::string& out) {
  size_t at = out.find("coins ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

}  // namespace

TEST_F(Headless, ALostLevelRevivesByItsButtonWithinTheWindowAndNotAfter) {
  // Seed 3 plays the tutorial as a human who, standing still, is caught; the revive button
  // pays through the local video stand-in, and a second loss waits out its ten seconds.
  auto script = Script("s", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 120\nwait 2\n"
                            "tap UiLose/btnSkipLevel\nwait 1\nuntil END_GAME 120\nwait 10.5\ntap UiLose/btnSkipLevel\n");
  auto r = RunGame("--headless --seed 3 --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string() +
                   " --script " + script);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("script line 10: tap: 'UiLose/btnSkipLevel' is not shown"), std::string::npos) << r.out;
  auto ev = Events(dir / "ev");
  int revives = 0, ends = 0;
  for (auto& e : ev) {
    revives += e["type"] == "state" && e["state"] == "REVIVE";
    ends += e["type"] == "level_end";
  }
  EXPECT_EQ(revives, 1);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(ScreenLines(ev, "UiLose"), (std::vector<std::string>{"UiLose+", "UiLose-", "UiLose+"}));
  EXPECT_EQ(ScreenLines(ev, "UiMainLobby"), (std::vector<std::string>{"UiMainLobby+", "UiMainLobby-"}));
}

TEST_F(Headless, APressedButtonClicksAndTheRoleCardSounds) {
  auto script = Script("s", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nwait 0.5\nquit\n");
  auto r = RunGame("--headless --seed 1 --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string() +
                   " --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  int clicks = 0, stings = 0;
  for (auto& e : Events(dir / "ev")) {
    clicks += e["type"] == "sound" && e["clip"] == "click_button" && e["action"] == "play";
    // The role card that the press opens announces the player's side.
    stings += e["type"] == "sound" && (e["clip"] == "start_crewmate" || e["clip"] == "start_monster");
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(stings, 1);
}

TEST_F(Headless, TapsOnUnknownOrClosedWidgetsFailTheRun) {
  for (const char* path : {"UiMainLobby/btnNope", "Nope/btnHide", "UiWin/btnCollectGold"}) {
    auto script = Script("s", std::string("until LOBBY 30\nwait 1.5\ntap ") + path + "\n");
    auto r = RunGame("--headless --seed 1 --data-dir " + (dir / "data").string() + " --script " + script);
    EXPECT_EQ(r.status, 1) << path << "\n" << r.out;
    EXPECT_NE(r.out.find(std::string("'") + path + "'"), std::string::npos) << r.out;
  }
}

TEST_F(Headless, AWinCollectedOnItsScreenPaysTheCoinsItShowed) {
  // The first seed of the list whose bot wins its first level, then taps collect on the win
  // screen ("获取 100"); the run ends at the next level's result.
  Result r;
  std::vector<nlohmann::json> ev;
  for (int seed : {27, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
    fs::remove_all(dir / "data");
    r = RunGame("--headless --autoplay --seed " + std::to_string(seed) + " --levels 2 --summary --data-dir " +
                (dir / "data").string() + " --events " + (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << r.out;
    ev = Events(dir / "ev");
    auto first = std::find_if(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "level_end"; });
    // The bot may instead watch the video that multiplies the coins: that seed is passed over.
    auto multiplied = std::find_if(first, ev.end(), [](auto& e) {
      return e["type"] == "analytics" && e["name"] == "event_watch_video" &&
             e["params"].value("watch_video", "") == "video_x3_gold_end_game";
    });
    if (first != ev.end() && (*first)["result"] == "Win" && multiplied == ev.end()) break;
  }
  std::vector<std::string> win = ScreenLines(ev, "UiWin");
  ASSERT_GE(win.size(), 2u) << r.out;
  EXPECT_EQ(std::vector<std::string>(win.begin(), win.begin() + 2), (std::vector<std::string>{"UiWin+", "UiWin-"}));
  // The collect paid what the screen showed, on top of the coins the player picked up.
  int picked = 0;
  for (auto& e : ev)
    if (e["type"] == "pickup" && e["character"] == "Player" && e["kind"] == "Gold")
      picked += static_cast<int>(std::nearbyint(e["amount"].get<double>()));
  // The bot may have bought upgrades in the lobby: level n of a stat cost 50 + 50·n.
  auto stored = RunGame("--data-dir " + (dir / "data").string() + " prefs get Stats");
  int spent = 0;
  if (stored.status == 0) {  // absent when nothing was ever upgraded
    auto stats = nlohmann::json::parse(stored.out);
    for (const char* stat : {"speed", "atkSpeed"})
      for (int level = 0; level < stats.value(stat, 0); ++level) spent += 50 + 50 * level;
  }
  EXPECT_EQ(ProfileCoins(r.out), 100 + picked - spent) << r.out;
}

TEST_F(Headless, SizeIsCheckedLikeEveryOtherArgument) {
  for (const char* bad : {"--size 1280", "--size 10x10", "--size 1280x", "--size x720", "--size 99999x720", "--size"}) {
    auto r = RunGame(std::string("--headless ") + bad);
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.out;
  }
}

TEST_F(Headless, SettingsFileReplacesContentSettingsForOneRun) {
  std::ofstream(dir / "over.json") << R"({"rewardedVideo": {"available": false}})";
  auto script = Script("s", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 120\nwait 2\n"
                            "tap UiLose/btnSkipLevel\nwait 1\ntap PopupDialogCanvas/btnClose\nquit\n");
  auto r = RunGame("--headless --seed 3 --settings " + (dir / "over.json").string() + " --data-dir " +
                   (dir / "data").string() + " --script " + script);
  EXPECT_EQ(r.status, 0) << r.out;  // the dialog that says "no video" was there to close
  std::ofstream(dir / "bad.json") << "[1]";
  for (std::string bad : {std::string("--settings"), "--settings " + (dir / "bad.json").string(),
                          "--settings " + (dir / "absent.json").string()}) {
    auto b = RunGame("--headless --max-seconds 1 --data-dir " + (dir / "data").string() + " " + bad);
    EXPECT_EQ(b.status, 2) << bad << "\n" << b.out;
  }
}

TEST_F(Headless, WithoutAVideoTheReviveSaysSoAndDoesNotRevive) {
  fs::copy(HH_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  std::ofstream(dir / "content" / "settings.json") << R"({"rewardedVideo": {"available": false}})";
  auto script = Script("s", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 120\nwait 2\n"
                            "tap UiLose/btnSkipLevel\nwait 1\ntap PopupDialogCanvas/btnClose\nwait 0.5\nquit\n");
  auto r = RunGame("--headless --seed 3 --content " + (dir / "content").string() + " --data-dir " +
                   (dir / "data").string() + " --events " + (dir / "ev").string() + " --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  auto ev = Events(dir / "ev");
  EXPECT_EQ(ScreenLines(ev, "PopupDialogCanvas"), (std::vector<std::string>{"PopupDialogCanvas+", "PopupDialogCanvas-"}));
  for (auto& e : ev) EXPECT_FALSE(e["type"] == "state" && e["state"] == "REVIVE") << e.dump();
  EXPECT_EQ(ScreenLines(ev, "UiLose"), (std::vector<std::string>{"UiLose+"}));  // still there to retry
}

TEST_F(Headless, AScriptOfTapsWinsCollectsAndIsPaidWhatTheWinScreenShowedOnce) {
  // A short first level in which the player is a human: standing still, the player outlives
  // the clock. Everything else is the player's taps on the screens; the second tap, on the
  // multiplier, comes within the half second before the screen closes and must pay nothing.
  fs::copy(HH_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  fs::path map = dir / "content" / "levels" / "tutorial_1.map";
  std::string text = ReadFile(map);
  for (auto [from, to] : {std::pair{"time: 45", "time: 6"}, std::pair{"player_role: Monster", "player_role: Human"}}) {
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::string(from).size(), to);
  }
  std::ofstream(map) << text;
  auto script = Script("s", "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 60\nwait 1.5\n"
                            "tap UiWin/btnCollectGold\ntap UiWin/btnX3Coin\nwait 3\nquit\n");
  auto r = RunGame("--headless --seed 1 --summary --content " + (dir / "content").string() + " --data-dir " +
                   (dir / "data").string() + " --events " + (dir / "ev").string() + " --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  auto ev = Events(dir / "ev");
  auto end = std::find_if(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "level_end"; });
  ASSERT_NE(end, ev.end()) << r.out;
  EXPECT_EQ((*end)["result"], "Win");
  EXPECT_EQ(ScreenLines(ev, "UiWin"), (std::vector<std::string>{"UiWin+", "UiWin-"}));
  int picked = 0;
  for (auto& e : ev) {
    if (e["type"] == "pickup" && e["character"] == "Player" && e["kind"] == "Gold")
      picked += static_cast<int>(std::nearbyint(e["amount"].get<double>()));
    EXPECT_FALSE(e["type"] == "ad" && e["placement"] == "video_x3_gold_end_game") << e.dump();
  }
  // The win screen offers "获取 100" for every won level.
  EXPECT_EQ(ProfileCoins(r.out), 100 + picked) << r.out;
}
