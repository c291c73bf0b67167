/*
 * Covers analytics from the call that logs an event to its delivery at a collector. The first
 * tests call Analytics with GameService::AnalyticsInitialized set by hand, or let a GameService
 * component set it, and read the event log back. The queue tests use AnalyticsQueue directly: Push
 * stores an event in a file, Update posts a batch, and a loopback server records what it accepts.
 * Time is a number handed to Update, so retry waits pass without sleeping, and Http::WaitAll must
 * run for answers to be collected.
 */
#include "game/services/analytics.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/services/analytics_queue.h"
#include "game/services/game_service.h"
#include "services_fixture.h"
#include "support/loopback_server.h"

namespace {

using game::Analytics;
using game::AnalyticsQueue;
using game::GameService;
using Strings = std::vector<std::string>;

// Both members are static, so without this a test would start with the service already up or with
// the previous test's queue.
struct AnalyticsTest : servicestest::ServicesFixture {
  void TearDown() override {
    GameService::AnalyticsInitialized = false;
    Analytics::queue = nullptr;
    ServicesFixture::TearDown();
  }
};

TEST_F(AnalyticsTest, EverythingBeforeTheServiceIsUpIsDroppedAndNotSentLater) {
  Analytics::LogEndGameWin(3);
  Analytics::LogTapToPlay();
  Analytics::LogFirstLogJoystick();
  Analytics::LogLevelCollectKeyTheFirst(2);
  Analytics::SetUserProperty("last_login", "5");
  EXPECT_TRUE(AnalyticsNames().empty());
  // Nothing was used up either: the installation's first key still counts as its first.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("first_use_joystik"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("collect_key_the_first"));
  GameService::AnalyticsInitialized = true;
  // A frame passes after the service comes up, so events held back for later sending would appear
  // here.
  rt.Step(0.1f);
  EXPECT_TRUE(AnalyticsNames().empty());
  Analytics::LogLevelCollectKeyTheFirst(2);
  EXPECT_EQ(AnalyticsNames(), Strings{"collect_key_first_lvl_2"});
}

TEST_F(AnalyticsTest, LevelEventsWriteTheLevelWithAtLeastThreeDigits) {
  GameService::AnalyticsInitialized = true;
  Analytics::LogEndGameLose(5);
  Analytics::LogEndGameWin(7);
  Analytics::LogEndGameWin(123);
  Analytics::LogEventWatchVideo("shop_skin");
  EXPECT_EQ(AnalyticsNames(), (Strings{"level_lose_005", "level_win_007", "level_win_123", "event_watch_video"}));
  auto lines = Lines("analytics");
  // Comparing the whole object also fails on an extra parameter. The level events carry the level
  // in their name and have empty params.
  EXPECT_EQ(lines[3]["params"], nlohmann::json({{"watch_video", "shop_skin"}}));
  EXPECT_EQ(lines[0]["params"], nlohmann::json::object());
}

TEST_F(AnalyticsTest, OnceOnlyCollectionEventsShareTheFirstFlag) {
  struct Step {
    char kind;  // 'k' key, 'l' running collectible, 'j' first footstep
    int level;
  };
  // Traced for the second case: the collectible at level 2 sets the shared first flag and sends
  // its own pair. The key at level 3 then finds that flag set and sends only its second event, and
  // levels 4 and 5 send nothing.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Strings events;
  };
  const Case cases[] = {
      {"first key sends both key events with its level, later keys nothing",
       {{'k', 4}, {'k', 5}, {'k', 6}},
       {"collect_key_first_lvl_4", "collect_key_second_lvl_4"}},
      {"the running collectible first: its own pair, then a key sends only its second",
       {{'l', 2}, {'k', 3}, {'l', 4}, {'k', 5}},
       {"collect_lumora_first_lvl_2", "collect_lumora_second_lvl_2", "collect_key_second_lvl_3"}},
      {"a key first: the running collectible's first never goes out",
       {{'k', 1}, {'l', 2}, {'l', 3}},
       {"collect_key_first_lvl_1", "collect_key_second_lvl_1", "collect_lumora_second_lvl_2"}},
      {"the first footstep ever, once", {{'j', 0}, {'j', 0}}, {"first_use_joystik"}},
  };
  GameService::AnalyticsInitialized = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the preferences makes each case a new installation with no flag set.
    engine::PlayerPrefs::DeleteAll();
    // The event log is not cleared between cases, so only the names added after this point are
    // compared.
    size_t before = AnalyticsNames().size();
    for (const Step& s : c.steps) {
      // Both calls are made for each pickup; the stored flags alone decide which of them sends.
      if (s.kind == 'k') {
        Analytics::LogLevelCollectKeyTheFirst(s.level);
        Analytics::LogLevelCollectKeyTheSecond(s.level);
      } else if (s.kind == 'l') {
        Analytics::LogLevelCollectLumoraTheFirst(s.level);
        Analytics::LogLevelCollectLumoraTheSecond(s.level);
      } else {
        Analytics::LogFirstLogJoystick();
      }
    }
    Strings all = AnalyticsNames();
    EXPECT_EQ(Strings(all.begin() + static_cast<long>(before), all.end()), c.events);
  }
}

TEST_F(AnalyticsTest, StartUpWaitsForTheDependencyCheckThenSetsTheUserProperties) {
  auto* go = engine::GameObject::Create("GameService");
  auto* gs = go->AddComponent<GameService>();
  rt.Step(1 / 60.f);
  // One frame is not enough for the check, so the service still counts as down; two more frames
  // finish it.
  EXPECT_EQ(gs->analyticsReady, game::VerifyAnalytics::Verifying);
  EXPECT_FALSE(GameService::AnalyticsInitialized);
  rt.Step(1 / 60.f);
  rt.Step(1 / 60.f);
  EXPECT_EQ(gs->analyticsReady, game::VerifyAnalytics::Done);
  EXPECT_TRUE(GameService::AnalyticsInitialized);
  EXPECT_EQ(gs->sessionTimeoutMinutes, 30);
  auto lines = Lines("analytics");
  ASSERT_EQ(lines.size(), 2u);
  // 1 March of a common year is day 60.
  EXPECT_EQ(lines[0]["params"], nlohmann::json({{"key", "last_login"}, {"value", "60"}}));
  EXPECT_EQ(lines[1]["params"], nlohmann::json({{"key", "app_version"}, {"value", "200012"}}));
  ASSERT_NE(Analytics::queue, nullptr);
  // The two user properties are in the queue as well as in the event log.
  EXPECT_EQ(Analytics::queue->Size(), 2u);
  // A leap year's last day is 366, which would be 365 if 29 February were missed.
  EXPECT_EQ(game::DayOfYear(2024, 12, 31), 366);
  EXPECT_EQ(game::DayOfYear(2025, 1, 1), 1);
}

TEST_F(AnalyticsTest, AFailedDependencyCheckKeepsAnalyticsOffForTheRun) {
  engine::Settings::Set("analyticsAvailable", false);
  engine::LogCapture log;
  auto* gs = engine::GameObject::Create("GameService")->AddComponent<GameService>();
  // Five frames are more than the three a successful check needs. The error must be logged once,
  // not again in each frame.
  for (int i = 0; i < 5; ++i) rt.Step(1 / 60.f);
  EXPECT_EQ(gs->analyticsReady, game::VerifyAnalytics::Error);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error), 1);
  Analytics::LogTapToPlay();
  EXPECT_TRUE(AnalyticsNames().empty());
}

// --- the queue and the collector -------------------------------------------------------------

std::string ReadAll(const std::string& path) {
  // Binary mode keeps line ends as they are on disk, so newlines can be counted exactly.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A queue test with a local collector. The server answers on a thread of its own, so the handler
// takes the mutex before it touches `received` and `failNext`. A refused post returns before its
// events are stored, so `received` holds accepted events only.
struct QueueTest : servicestest::ServicesFixture {
  testsupport::LoopbackServer collector;
  std::mutex mutex;
  std::vector<nlohmann::json> received;  ///< every batch's events, in order
  int failNext = 0;                      ///< answers 500 to this many posts
  void SetUp() override {
    // The base set-up comes first because Folder builds its path from dataDir.
    ServicesFixture::SetUp();
    collector.server().Post("/collect", [this](const httplib::Request& q, httplib::Response& r) {
      std::lock_guard lock(mutex);
      if (failNext > 0) {
        --failNext;
        r.status = 500;
        return;
      }
      nlohmann::json batch = nlohmann::json::parse(q.body);
      for (auto& e : batch["events"]) received.push_back(e);
      r.set_content("{}", "application/json");
    });
    ASSERT_TRUE(collector.Start());
  }
  static nlohmann::json Event(int i) { return {{"kind", "event"}, {"name", "e" + std::to_string(i)}}; }
  std::string Folder() { return (dataDir / "analytics").string(); }
  // Runs the queue for `seconds` of real time in steps of 0.1 s, collecting answers.
  void Run(AnalyticsQueue& q, const std::string& url, double from, double seconds, bool online = true) {
    // `t` is the clock the queue sees. Each post is answered before the next Update, so a run of 1
    // s can send up to ten batches.
    for (double t = from; t < from + seconds; t += 0.1) {
      q.Update(url, online, t);
      engine::Http::WaitAll(5);
    }
  }
};

TEST_F(QueueTest, EventsSurviveAnUncleanEndAndATornLastLine) {
  {
    AnalyticsQueue q;
    q.Open(Folder());
    for (int i = 0; i < 3; ++i) q.Push(Event(i));
    // What a kill leaves: the lines flushed so far and half of the one being written. (Closing
    // only closes the file, so the queue going away here leaves the disk just so.)
    std::ofstream(Folder() + "/queue.jsonl", std::ios::app) << "{\"kind\":\"ev";
  }
  engine::LogCapture log;
  AnalyticsQueue q;
  q.Open(Folder());
  ASSERT_EQ(q.Size(), 3u);
  EXPECT_EQ(q.Events()[2]["name"], "e2");
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "unreadable"));
  // This push tests the repair: the event can be read back only if the torn text was removed
  // first.
  q.Push(Event(3));
  AnalyticsQueue again;
  // The first queue lets go of the file before the second opens it.
  q.Close();
  again.Open(Folder());
  EXPECT_EQ(again.Size(), 4u) << "the torn line is gone and appends after it read back";
}

TEST_F(QueueTest, BatchesReachTheCollectorAndLeaveTheQueueOnlyWhenAccepted) {
  AnalyticsQueue q;
  q.Open(Folder());
  for (int i = 0; i < 250; ++i) q.Push(Event(i));
  // Offline or without a URL nothing is sent and nothing is lost.
  Run(q, "", 0, 0.5);
  Run(q, collector.Url("/collect"), 0.5, 0.5, false);
  EXPECT_EQ(q.Size(), 250u);
  EXPECT_TRUE(received.empty());
  // 250 events leave in batches of 100, 100 and 50, well within the ten updates of this run.
  Run(q, collector.Url("/collect"), 1, 1);
  EXPECT_EQ(q.Size(), 0u);
  ASSERT_EQ(received.size(), 250u);
  for (int i = 0; i < 250; ++i) EXPECT_EQ(received[static_cast<size_t>(i)]["name"], "e" + std::to_string(i));
  AnalyticsQueue reopened;
  q.Close();
  reopened.Open(Folder());
  EXPECT_EQ(reopened.Size(), 0u) << "what the collector took is gone from the file too";
}

TEST_F(QueueTest, APartlySentQueueResumesBehindWhatTheCollectorTook) {
  {
    AnalyticsQueue q;
    q.Open(Folder());
    for (int i = 0; i < 250; ++i) q.Push(Event(i));
    // One Update sends one batch, so 250 - 100 = 150 events remain.
    q.Update(collector.Url("/collect"), true, 0);
    ASSERT_TRUE(engine::Http::WaitAll(10));
    EXPECT_EQ(q.Size(), 150u);
    // One batch out of 250 only moves the count; the file keeps its lines until most are sent.
    std::string text = ReadAll(Folder() + "/queue.jsonl");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 250);
  }
  AnalyticsQueue again;
  again.Open(Folder());
  ASSERT_EQ(again.Size(), 150u);
  // The file still has all 250 lines, so the number already sent must have been stored too;
  // otherwise the queue would start again at e0.
  EXPECT_EQ(again.Events().front()["name"], "e100");
  Run(again, collector.Url("/collect"), 0, 1);
  EXPECT_EQ(again.Size(), 0u);
  ASSERT_EQ(received.size(), 250u);
  // Had the first batch been sent again, e0 would stand at this index.
  EXPECT_EQ(received[100]["name"], "e100") << "nothing sent twice";
  EXPECT_EQ(ReadAll(Folder() + "/queue.jsonl"), "");
}

TEST_F(QueueTest, AFailingCollectorIsRetriedLaterAndLaterWithNothingLost) {
  failNext = 3;
  AnalyticsQueue q;
  q.Open(Folder());
  for (int i = 0; i < 5; ++i) q.Push(Event(i));
  std::vector<double> attempts;
  for (double t = 0; t < 20 && q.Size() > 0; t += 0.05) {
    bool was = q.InFlight();
    q.Update(collector.Url("/collect"), true, t);
    // An attempt is the step in which Update turns an idle queue into one with a post under way.
    if (!was && q.InFlight()) attempts.push_back(t);
    engine::Http::WaitAll(5);
  }
  // Three refused posts and one accepted.
  ASSERT_EQ(attempts.size(), 4u);
  // Waits of 2, 4 and 8 s after each failure (counted from the frame that saw it).
  EXPECT_NEAR(attempts[1] - attempts[0], 2.0, 0.11);
  EXPECT_NEAR(attempts[2] - attempts[1], 4.0, 0.11);
  EXPECT_NEAR(attempts[3] - attempts[2], 8.0, 0.11);
  EXPECT_EQ(received.size(), 5u);
  EXPECT_EQ(q.Failures(), 0);
}

TEST_F(QueueTest, AStalledOrDeadCollectorNeverHoldsUpTheCaller) {
  // The handler blocks until Release is called, which stands for a collector that accepts the
  // connection but does not answer.
  collector.server().Post("/stall", [this](const httplib::Request&, httplib::Response&) { collector.WaitForRelease(); });
  AnalyticsQueue q;
  q.Open(Folder());
  q.Push(Event(0));
  q.Update(collector.Url("/stall"), true, 0);
  // The post is out and the caller is back: nothing waited for the collector.
  EXPECT_TRUE(q.InFlight());
  EXPECT_EQ(engine::Http::Pending(), 1);
  // Nearly 5 s pass on the queue's clock while the post hangs, and none of these calls may start a
  // second one.
  for (int i = 1; i < 50; ++i) q.Update(collector.Url("/stall"), true, i * 0.1);
  EXPECT_EQ(engine::Http::Pending(), 1) << "one post at a time";
  collector.Release();
  // The released post counts as accepted, so e0 leaves the queue and e1 is the only event left for
  // the next part.
  engine::Http::WaitAll(10);
  q.Push(Event(1));
  // A collector that is not there at all: a failure later, and the event is kept.
  collector.Stop();
  // The loop ends at the first failure, so the count checked below is exactly 1 and no retry is
  // mixed in.
  for (double t = 100; t < 101 && q.Failures() == 0; t += 0.1) {
    q.Update(collector.Url("/collect"), true, t);
    engine::Http::WaitAll(10);
  }
  EXPECT_EQ(q.Failures(), 1);
  EXPECT_EQ(q.Size(), 1u);
  EXPECT_EQ(q.Events().front()["name"], "e1");
}

TEST_F(QueueTest, TheQueueIsBoundedDroppingTheOldest) {
  AnalyticsQueue q;
  q.Open(Folder());
  engine::LogCapture log;
  const size_t max = AnalyticsQueue::MAX_EVENTS, chunk = AnalyticsQueue::DROP_CHUNK;
  // The bound is inclusive, so max + 1 events are pushed and only the last one goes over the
  // limit.
  for (size_t i = 0; i <= max; ++i) q.Push(Event(static_cast<int>(i)));
  // Going over drops a whole chunk from the front: e0 up to the one before `chunk` are gone, and
  // the newest event is kept.
  EXPECT_EQ(q.Size(), max + 1 - chunk);
  EXPECT_EQ(q.Events().front()["name"], "e" + std::to_string(chunk));
  EXPECT_EQ(q.Events().back()["name"], "e" + std::to_string(max));
  // One warning covers the whole chunk, not one for each dropped event.
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning), 1);
  // What is on disk is what is held.
  AnalyticsQueue reread;
  q.Close();
  reread.Open(Folder());
  EXPECT_EQ(reread.Size(), max + 1 - chunk);
}

}  // namespace
