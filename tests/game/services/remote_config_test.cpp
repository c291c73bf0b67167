/*
 * Runs the remote config client against a loopback HTTP server and checks what its typed lookups
 * answer afterwards. A test normally goes through InitAndFetch, which sets the address, loads the
 * defaults, starts a fetch and waits for it; the stalled case does these steps by hand because it
 * must look before the answer arrives. The client's state is static and its last answer is kept in
 * PlayerPrefs, so Reset stands for a new run of the game while DeleteAll also drops the saved
 * answer. The fixed clock decides when an answer is too old.
 */
#include "game/services/zarvo_remote_config.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/services/game_service.h"
#include "services_fixture.h"
#include "support/loopback_server.h"

namespace {

using game::ZarvoRemoteConfig;

struct RemoteConfigTest : servicestest::ServicesFixture {
  testsupport::LoopbackServer srv;
  // The values mix JSON numbers, booleans and strings on purpose, so that lookups have to parse
  // text as well. The server thread reads this plain string, so tests replace it only when no
  // request is out.
  std::string body = R"({"config_show_rate_game": 7, "config_max_day_send_revenue": "two",
                         "config_show_ads_inter": false, "min_value_revenue": "0.25"})";
  std::atomic<int> requests{0};
  void SetUp() override {
    ServicesFixture::SetUp();
    ZarvoRemoteConfig::Reset();
    // The flag is static and would otherwise carry over from the test before.
    game::GameService::IsLoadRemoteConfigSucces = false;
    srv.server().Get("/config", [this](const httplib::Request&, httplib::Response& r) {
      ++requests;
      r.set_content(body, "application/json");
    });
    // Holds the request open until Release, then answers with an empty body.
    srv.server().Get("/stall", [this](const httplib::Request&, httplib::Response&) { srv.WaitForRelease(); });
    ASSERT_TRUE(srv.Start());
  }
  void TearDown() override {
    ZarvoRemoteConfig::Reset();
    ServicesFixture::TearDown();
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on.
  void InitAndFetch(const std::string& url) {
    engine::Settings::Set("remote_config_url", url);
    ZarvoRemoteConfig::RemoteConfigInit();
    ZarvoRemoteConfig::FetchData();
    ASSERT_TRUE(engine::Http::WaitAll(10));
  }
};

TEST_F(RemoteConfigTest, LookupsAnswerTheDefaultBeforeSetUpEvenWithAnEarlierRunsValues) {
  InitAndFetch(srv.Url("/config"));
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 7);
  // The next run, before the service has its defaults: the saved answer is not read yet.
  ZarvoRemoteConfig::Reset();
  // The saved 7 is still in PlayerPrefs, yet the caller's default 5 wins until RemoteConfigInit
  // has run.
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 5);
  EXPECT_TRUE(ZarvoRemoteConfig::GetBoolConfig("config_show_ads_inter", true));
  ZarvoRemoteConfig::RemoteConfigInit();
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 7) << "the cached answer, offline too";
}

TEST_F(RemoteConfigTest, TypedLookupsFallBackOnAMissingKeyOrAValueThatDoesNotParse) {
  InitAndFetch(srv.Url("/config"));
  EXPECT_TRUE(game::GameService::IsLoadRemoteConfigSucces);
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_max_day_send_revenue", 1), 1) << "\"two\"";
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("absent", 9), 9);
  // 0.25 has an exact binary form, so comparing floats for equality holds here.
  EXPECT_EQ(ZarvoRemoteConfig::GetFloatConfig("min_value_revenue", 1.0f), 0.25f);
  EXPECT_EQ(ZarvoRemoteConfig::GetFloatConfig("config_max_day_send_revenue", 1.0f), 1.0f);
  EXPECT_FALSE(ZarvoRemoteConfig::GetBoolConfig("config_show_ads_inter", true));
  EXPECT_TRUE(ZarvoRemoteConfig::GetBoolConfig("config_max_day_send_revenue", true)) << "\"two\" is no boolean";
  EXPECT_EQ(ZarvoRemoteConfig::GetStringConfig("config_max_day_send_revenue", ""), "two");
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("min_value_revenue", 3), 3) << "0.25 is no integer";
}

TEST_F(RemoteConfigTest, AnAnswerYoungerThanThreeHoursIsReused) {
  InitAndFetch(srv.Url("/config"));
  EXPECT_EQ(requests, 1);
  // 2 * 3600 + 3599 is 10799 seconds, one short of three hours; the single second added below
  // makes 10800, and at exactly that age the client asks again.
  engine::Clock::Advance(2 * 3600 + 3599);
  ZarvoRemoteConfig::FetchData();
  engine::Http::WaitAll(10);
  EXPECT_EQ(requests, 1);
  engine::Clock::Advance(1);
  body = R"({"config_show_rate_game": 8})";
  ZarvoRemoteConfig::FetchData();
  engine::Http::WaitAll(10);
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 8);
}

TEST_F(RemoteConfigTest, ABadAnswerKeepsWhatWasActivatedAndTheSave) {
  InitAndFetch(srv.Url("/config"));
  std::string saved = engine::PlayerPrefs::GetString(ZarvoRemoteConfig::CACHE_KEY);
  for (const char* bad : {"{not json", "[1, 2]", R"({"GOLD": {"nested": 1}})", ""}) {
    SCOPED_TRACE(bad);
    body = bad;
    // Four hours pass before each bad answer, so the client really sends a request instead of
    // reusing the one it has.
    engine::Clock::Advance(4 * 3600);
    engine::LogCapture log;
    ZarvoRemoteConfig::FetchData();
    ASSERT_TRUE(engine::Http::WaitAll(10));
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "Fetch failed"));
    EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 7);
    EXPECT_EQ(engine::PlayerPrefs::GetString(ZarvoRemoteConfig::CACHE_KEY), saved);
  }
  // The nested object makes the whole answer bad, and none of its keys may end up as a save entry.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("GOLD"));
}

TEST_F(RemoteConfigTest, SourcesOtherThanHttpOrALocalFile) {
  // A local file stands in for the service.
  std::string file = (dataDir / "remote.json").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // fetch reads it. The quoted "11" must parse as an integer.
  std::ofstream(file) << R"({"config_show_rate_game": "11"})";
  InitAndFetch(file);
  EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 11);

  // Any other scheme is refused with a warning; offline is only a failed fetch.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x"}) {
    ZarvoRemoteConfig::Reset();
    // Without this the 11 saved above would come back on RemoteConfigInit and hide the default 5.
    engine::PlayerPrefs::DeleteAll();
    engine::LogCapture log;
    InitAndFetch(url);
    EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "refused"));
    EXPECT_EQ(ZarvoRemoteConfig::GetIntConfig("config_show_rate_game", 5), 5);
  }
  ZarvoRemoteConfig::Reset();
  engine::Settings::Set("internetReachable", false);
  InitAndFetch(srv.Url("/config"));
  // Offline is noticed before anything is sent: the server sees no request at all.
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(game::GameService::IsLoadRemoteConfigSucces);
}

TEST_F(RemoteConfigTest, AStalledServiceNeverHoldsUpTheCaller) {
  engine::Settings::Set("remote_config_url", srv.Url("/stall"));
  ZarvoRemoteConfig::RemoteConfigInit();
  ZarvoRemoteConfig::FetchData();
  // Back at once with the fetch still out: the game carries on with what it has.
  EXPECT_FALSE(game::GameService::IsLoadRemoteConfigSucces);
  EXPECT_EQ(engine::Http::Pending(), 1);
  srv.Release();
  ASSERT_TRUE(engine::Http::WaitAll(20));
  // The stalled request ends with an empty body, which counts as a failed fetch, and the flag is
  // set all the same. It tells that fetching is over, not that new values came.
  EXPECT_TRUE(game::GameService::IsLoadRemoteConfigSucces);
}

}  // namespace
