// The bot of the executable takes the lobby's rewards now and then, by tapping them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

TEST(LobbyRewardsRun, EveryFourthLobbyTheBotTakesTheDailyGiftAndAFreeSpin) {
  fs::path dir = fs::temp_directory_path() / ("hidehunt-rewards-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto r = scenario::RunGame("--headless --autoplay --seed 4 --levels 8 --data-dir " + (dir / "data").string() +
                             " --events " + (dir / "ev").string());
  ASSERT_EQ(r.status, 0) << r.out;
  int lobbies = 0, wheelOpenedIn = -1;
  bool spunWhileOpen = false, open = false, closed = false;
  for (auto& e : scenario::Events(dir / "ev")) {
    if (e["type"] == "state" && e["state"] == "LOBBY") ++lobbies;
    if (e["type"] == "screen" && e["screen"] == "LuckyWheel") {
      open = e["shown"].get<bool>();
      if (open && wheelOpenedIn < 0) wheelOpenedIn = lobbies;
      if (!open) closed = true;
    }
    if (e["type"] == "sound" && e["clip"] == "spin_wheel" && open) spunWhileOpen = true;
  }
  EXPECT_EQ(wheelOpenedIn, 4);  // the fourth lobby
  EXPECT_TRUE(spunWhileOpen);
  EXPECT_TRUE(closed);  // and it closed the wheel again to play
  auto freeSpin = scenario::RunGame("--data-dir " + (dir / "data").string() + " prefs get FreeSpin");
  EXPECT_EQ(freeSpin.out.substr(0, 1), "0") << freeSpin.out;
  auto gift = scenario::RunGame("--data-dir " + (dir / "data").string() + " prefs get DailyGift");
  EXPECT_NE(gift.out.find("\"OpenTime\":1"), std::string::npos) << gift.out;
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(LobbyRewardsRun, AScriptMovesTheClockToTheNextFreeSpinAndTheNextGift) {
  fs::path dir = fs::temp_directory_path() / ("hidehunt-clock-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string script = (dir / "s").string();
  std::ofstream(script) << "until LOBBY 20\nwait 1.5\ntap DailyGiftUI/btnReward\nwait 0.5\ntap PopupRewardEndGame/btnClaim\n"
                           "wait 0.5\ntap UiMainLobby/btnLuckySpin\n"
                           "tap LuckyWheel/btnFreeSpin\nwait 4\ntap LuckyWheel/btnClose\n"
                           "clock 25200\nwait 0.5\ntap DailyGiftUI/btnReward\nwait 0.5\ntap PopupRewardEndGame/btnClaim\n"
                           "wait 0.5\ntap UiMainLobby/btnLuckySpin\n"
                           "tap LuckyWheel/btnFreeSpin\nwait 4\nquit\n";
  auto r = scenario::RunGame("--headless --seed 2 --data-dir " + (dir / "data").string() + " --events " +
                             (dir / "ev").string() + " --script " + script);
  ASSERT_EQ(r.status, 0) << r.out;
  // Without the clock step the second free spin and the second gift would still be waiting.
  int spins = 0;
  for (auto& e : scenario::Events(dir / "ev"))
    if (e["type"] == "sound" && e["clip"] == "spin_wheel") ++spins;
  EXPECT_EQ(spins, 2);
  auto gift = scenario::RunGame("--data-dir " + (dir / "data").string() + " prefs get DailyGift");
  EXPECT_NE(gift.out.find("\"OpenTime\":2"), std::string::npos) << gift.out;
  // A free spin leaves the reminder of the next one scheduled, on the wheel's channel.
  auto reminders = scenario::RunGame("--data-dir " + (dir / "data").string() + " prefs get LocalNotifications");
  EXPECT_NE(reminders.out.find("channel_lucky"), std::string::npos) << reminders.out;
  // A bad step says what is wrong instead of running.
  std::ofstream(script) << "clock soon\n";
  auto bad = scenario::RunGame("--headless --data-dir " + (dir / "data").string() + " --script " + script);
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("usage: clock SECONDS"), std::string::npos) << bad.out;
  fs::remove_all(dir);
}

}  // namespace
