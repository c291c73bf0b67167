// A bonus button tapped by a script in the headless executable: free the first time ever,
// kept free no longer in the next run, which asks for a rewarded video instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

TEST(BonusRuns, TheFirstTapEverIsFreeAndTheNextRunsTapAsksForAVideo) {
  fs::path dir = fs::temp_directory_path() / ("hh_bonus_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script") << "until LOBBY 20\nwait 1\ntap UiMainLobby/btnHide\nwait 1\ntap PopupChooseRole/btNoThanks\nuntil IN_GAME 20\nwait 1\n"
                                   "tap UiBonus/btnStealth\nwait 1\nquit\n";
  auto videos = [&] {
    int n = 0;
    for (auto& e : scenario::Events(dir / "ev"))
      n += e["type"] == "ad" && e["format"] == "rewarded" && e["placement"] == "video_reward_revive" && e["status"] == "shown";
    return n;
  };
  // Past the tutorial, which goes straight into play and offers no bonus.
  auto set = scenario::RunGame("--data-dir " + (dir / "data").string() +
                               " prefs set DataLevel text '{\"level\":2,\"levelType\":2,\"displayLevel\":2}'");
  ASSERT_EQ(set.status, 0) << set.out;
  std::string run = "--headless --seed 3 --data-dir " + (dir / "data").string() + " --script " + (dir / "script").string() +
                    " --events " + (dir / "ev").string();
  auto first = scenario::RunGame(run);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(videos(), 0);
  auto list = scenario::RunGame("--data-dir " + (dir / "data").string() + " prefs list");
  EXPECT_NE(list.out.find("stealth\tint\t1"), std::string::npos) << list.out;

  auto second = scenario::RunGame(run);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(videos(), 1);
  fs::remove_all(dir);
}

}  // namespace
