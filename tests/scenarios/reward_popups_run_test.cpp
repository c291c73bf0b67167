// The reward popups in autoplayed runs: the bot answers each popup it meets by taps, and the
// save holds what the popups paid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;
using scenario::Events;
using scenario::RunGame;

class RewardPopupRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-popups-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Data() const { return (dir / "data").string(); }
  void Pref(const std::string& key, int value) {
    ASSERT_EQ(RunGame("--data-dir " + Data() + " prefs set " + key + " int " + std::to_string(value)).status, 0);
  }
  /// The stored integer, or -1 when the key is not stored.
  int Stored(const std::string& key) {
    auto r = RunGame("--data-dir " + Data() + " prefs get " + key);
    return r.status == 0 ? std::atoi(r.out.c_str()) : -1;
  }
  /// Autoplays with `args`; the events, with no error logged.
  std::vector<nlohmann::json> Play(uint64_t seed, const std::string& args, std::string* out = nullptr) {
    auto r = RunGame("--headless --autoplay --seed " + std::to_string(seed) + " --summary --data-dir " + Data() +
                     " --events " + (dir / "ev").string() + " " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    if (out) *out = r.out;
    auto ev = Events(dir / "ev");
    for (auto& e : ev)
      if (e["type"] == "log") {
        EXPECT_NE(e["severity"], "error") << e.dump();
      }
    return ev;
  }
  static std::vector<std::string> ScreenLines(const std::vector<nlohmann::json>& ev, const std::string& screen) {
    std::vector<std::string> out;
    for (auto& e : ev)
      if (e["type"] == "screen" && e["screen"] == screen) out.push_back(screen + (e["shown"].get<bool>() ? "+" : "-"));
    return out;
  }
  static int Ads(const std::vector<nlohmann::json>& ev, const std::string& placement) {
    int n = 0;
    for (auto& e : ev) n += e["type"] == "ad" && e["placement"] == placement && e["status"] == "shown";
    return n;
  }
  static int Picked(const std::vector<nlohmann::json>& ev, const std::string& kind) {
    int n = 0;
    for (auto& e : ev)
      if (e["type"] == "pickup" && e["character"] == "Player" && e["kind"] == kind)
        n += static_cast<int>(std::nearbyint(e["amount"].get<double>()));
    return n;
  }
  fs::path dir;
};

TEST_F(RewardPopupRuns, ThreeKeysOpenTheChestsInTheLobbyAndTheirCoinsReachTheSave) {
  // The bot refills the keys by video on one seed and not on the other.
  bool sawVideo = false, sawNone = false;
  for (uint64_t seed : {1, 2}) {
    SCOPED_TRACE(seed);
    fs::remove_all(dir / "data");
    Pref("KEY", 3);
    Pref("GOLD", 0);
    auto ev = Play(seed, "--max-seconds 9");
    EXPECT_EQ(ScreenLines(ev, "PopupChestKey"), (std::vector<std::string>{"PopupChestKey+", "PopupChestKey-"}));
    int videos = Ads(ev, "video_reward_chest_key");
    EXPECT_LE(videos, 2);
    (videos ? sawVideo : sawNone) = true;
    // Three chests a key each, the first after a video being the prize (the ladder's first
    // item, a hat not yet owned), every other one 100..249 coins.
    int coinChests = 3 + 3 * videos - (videos > 0);
    int coins = Stored("GOLD") - Picked(ev, "Gold");
    EXPECT_GE(coins, 100 * coinChests);
    EXPECT_LE(coins, 249 * coinChests);
    EXPECT_EQ(Stored("KEY"), Picked(ev, "Key"));
    EXPECT_EQ(Stored("DataTypeSkinHAT1") == 1, videos > 0);
    EXPECT_EQ(std::max(0, Stored("CurrentRewardEndGame")), videos > 0 ? 1 : 0);
  }
  EXPECT_TRUE(sawVideo);
  EXPECT_TRUE(sawNone);
}

TEST_F(RewardPopupRuns, AWinThatCompletesTheLadderStepOffersTheRewardWhichTheBotAnswers) {
  // One win short of the first reward; the first seed of a list whose first level is won.
  std::vector<nlohmann::json> ev;
  for (uint64_t seed : {2, 4, 1, 5, 27, 7, 8}) {
    fs::remove_all(dir / "data");
    Pref("ProcessReceiveEndGame", 1);
    ev = Play(seed, "--levels 2");
    auto end = std::find_if(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "level_end"; });
    if (end != ev.end() && (*end)["result"] == "Win") break;
    ev.clear();
  }
  ASSERT_FALSE(ev.empty()) << "no seed of the list won its first level";
  auto progress = ScreenLines(ev, "PopupShowRewards");
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(progress.begin(), progress.begin() + 2),
            (std::vector<std::string>{"PopupShowRewards+", "PopupShowRewards-"}));
  auto reward = ScreenLines(ev, "PopupRewardEndGame");
  // Opened a second after the win and answered before the next level's result.
  EXPECT_EQ(reward, (std::vector<std::string>{"PopupRewardEndGame+", "PopupRewardEndGame-"}));
  // Claimed by video (the hat unlocked and worn) or declined (lost): either way the ladder moved on.
  EXPECT_EQ(Stored("CurrentRewardEndGame"), 1);
  // A second won level counts towards the next reward.
  int wins = static_cast<int>(std::count_if(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "level_end" && e["result"] == "Win"; }));
  EXPECT_EQ(Stored("ProcessReceiveEndGame"), wins - 1);
  bool claimed = Stored("DataTypeSkinHAT1") == 1;
  EXPECT_EQ(Stored("DataEquipSkinHAT") == 1, claimed);
}

}  // namespace
