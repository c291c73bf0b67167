// The ad manager and its mediation over the local ad network: loads and their back-off, what a
// rewarded request answers and pays, the fallback interstitial, app-open ads.
#include <algorithm>

#include "ads_fixture.h"
#include "engine/storage/player_prefs.h"
#include "game/services/ad_placements.h"
#include "game/services/sdk_manager.h"

namespace game::testing {
namespace {

class Ads : public AdsFixture {};

TEST_F(Ads, FailedLoadsBackOffTwoToSixtyFourSecondsAndALoadStartsTheSequenceOver) {
  Network(0, 0);
  AdManager* ads = MakeAds();
  // The first request plus seven retries make the eight that are needed; the waits add up to 190 s
  // and the last second is slack.
  Run(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  std::vector<double> t = LoadTimes(VIDEO_UNIT);
  ASSERT_GE(t.size(), 8u);
  const double want[] = {2, 4, 8, 16, 32, 64, 64};
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(t[i + 1] - t[i], want[i], 0.05) << "gap " << i;
  // The wait stops growing at 64 s but the attempt count does not, so it equals the number of
  // requests.
  EXPECT_EQ(ads->MaxMediation->rewardedRetryAttempt, static_cast<int>(t.size()));  // every load failed

  // A fill resets the count: the next failures wait 2 s again.
  engine::AdNetworkConfig c = Sdk().config();
  c.fillRate = 1;
  Sdk().SetConfig(c);
  // 65 s is longer than the longest wait, so the pending retry falls inside it and finds a fill.
  Run(65);
  EXPECT_TRUE(ads->MaxMediation->IsLoadRewardedAd());
  EXPECT_EQ(ads->MaxMediation->rewardedRetryAttempt, 0);
  c.fillRate = 0;
  Sdk().SetConfig(c);
  // Showing uses up the loaded video. The load that follows its end meets a fill rate of 0 and
  // starts a new series of failures.
  ASSERT_EQ(ads->ShowAdsReward([](int) {}, "video_reward_revive", true), RewardAdStatus::ShowVideoReward);
  // 2.1 s covers the two-second video, then come the waits of 2 and 4 s. The last three requests
  // are thus the load after closing and its first two retries, which the gaps below measure from
  // the end.
  Run(2.1 + 2 + 4 + 0.1);
  t = LoadTimes(VIDEO_UNIT);
  ASSERT_GE(t.size(), 3u);
  EXPECT_NEAR(t[t.size() - 1] - t[t.size() - 2], 4, 0.05);
  EXPECT_NEAR(t[t.size() - 2] - t[t.size() - 3], 2, 0.05);
}

TEST_F(Ads, AClickOnAnInterstitialResetsItsRetryCountAndIsReported) {
  AdManager* ads = MakeAds();
  // No load fails under the default network, so a count is planted by hand to make the reset
  // visible.
  ads->MaxMediation->interstitialRetryAttempt = 3;
  ASSERT_TRUE(ads->ShowInterstitial("end_game_win", ADS_INTERSTITIAL));
  AdOverlay::Instance().ClickCard();
  Run(1.1);
  EXPECT_EQ(ads->MaxMediation->interstitialRetryAttempt, 0);
  std::vector<std::string> sent;
  for (auto& s : engine::LocalAttribution::SentEvents()) sent.push_back(s.name);
  // Comparing the whole list fixes the order, impression before click, and also fails on an extra
  // or repeated event.
  EXPECT_EQ(sent, (std::vector<std::string>{"event_interstitial_ad_impression", "event_interstitial_ad_clicked"}));
}

TEST_F(Ads, ARewardedVideoPaysOnceAtItsEndAfterTheWatchEventAndResetsNumberPlay) {
  AdManager* ads = MakeAds();
  engine::PlayerPrefs::SetInt("NumberPlay", 4);
  std::vector<int> paid;
  auto status = ads->ShowAdsReward(
      [&](int x) {
        // The watch event is already in the log when the caller is paid.
        auto names = AnalyticsNames();
        // This check runs inside the reward callback, so it sees the log exactly as it stands at
        // the moment of payment.
        EXPECT_NE(std::find(names.begin(), names.end(), "event_watch_video"), names.end());
        paid.push_back(x);
      },
      "video_shop_skin", true);
  EXPECT_EQ(status, RewardAdStatus::ShowVideoReward);
  // The video lasts 2 s: 1.9 s stops just short of its end and the next 0.2 s crosses it.
  Run(1.9);
  EXPECT_TRUE(paid.empty());  // still playing
  Run(0.2);
  EXPECT_EQ(paid, std::vector<int>{1});
  // The reset value is -1, so the default of 0 passed here would expose a missing key.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("NumberPlay", 0), -1);
  auto watch = Events("analytics");
  auto it = std::find_if(watch.begin(), watch.end(), [](auto& e) { return e["name"] == "event_watch_video"; });
  ASSERT_NE(it, watch.end());
  EXPECT_EQ((*it)["params"]["watch_video"], "video_shop_skin");

  // The listener stays registered; a video shown without a new one does not pay it again.
  Run(1.1);  // the next video loads
  // This route to a rewarded video passes no reward callback. The earlier one must not fire again,
  // so `paid` keeps its single entry.
  ASSERT_TRUE(ads->ShowInterstitial("video_shop_skin", ADS_REWARDED_VIDEO));
  Run(2.1);
  EXPECT_EQ(paid, std::vector<int>{1});
}

TEST_F(Ads, ARewardedVideoClosedBeforeItsEndPaysNothing) {
  AdManager* ads = MakeAds();
  int paid = 0;
  ads->ShowAdsReward([&](int) { ++paid; }, "video_reward_lucky_wheel", true);
  Run(1);
  AdOverlay::Instance().CloseByPlayer();
  // Runs past the point where the video would have ended, to catch a payment that comes late.
  Run(2);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());
}

TEST_F(Ads, WithoutInternetTheAnswerIsNoInternetBeforeAnyAdCall) {
  for (bool autoLog : {true, false}) {
    AdManager* ads = MakeAds();
    ASSERT_TRUE(ads->MaxMediation->IsLoadRewardedAd());
    engine::Settings::Set("internetReachable", false);
    // The request count is taken after loading has settled, so a load or show attempted by the
    // offline call would change it.
    size_t asked = Sdk().requests().size();
    int paid = 0;
    EXPECT_EQ(ads->ShowAdsReward([&](int) { ++paid; }, "video_reward_gift_box", autoLog), RewardAdStatus::NoInternet);
    EXPECT_EQ(Sdk().requests().size(), asked);
    Run(3);
    EXPECT_EQ(paid, 0);
    auto names = AnalyticsNames();
    std::vector<std::string> want;
    // One offline request logs both the rewarded and the interstitial event, though only a
    // rewarded video was asked for. With autoLog false neither is written.
    if (autoLog) want = {"Monetize_reward_no_internet", "Monetize_interstitial_no_internet"};
    EXPECT_EQ(names, want) << autoLog;
    // Each pass needs a fresh fixture, since the event log and the internet setting would carry
    // over. SetUp follows even the last pass because the framework calls TearDown once more after
    // the test body.
    TearDown();
    SetUp();
  }
}

TEST_F(Ads, WithoutAVideoAReadyInterstitialIsShownAnswersTwoAndPaysNothing) {
  // Only rewarded loads go unfilled; interstitials keep the general fill rate of 1 and are ready
  // as the fallback.
  Network(1, 0, {{"fillRateRewarded", 0}});
  AdManager* ads = MakeAds();
  ASSERT_TRUE(ads->MaxMediation->IsLoadInterstitial());
  int paid = 0;
  EXPECT_EQ(ads->ShowAdsReward([&](int) { ++paid; }, "video_reward_end_game", true),
            RewardAdStatus::ShowInterstitialReward);
  EXPECT_TRUE(AdOverlay::Instance().IsShowing());
  // The interstitial lasts 1 s, so by now it has finished and a payment at its end would show.
  Run(1.5);
  EXPECT_EQ(paid, 0);
  auto ads_ = Events("ad");
  bool shown = std::any_of(ads_.begin(), ads_.end(), [](auto& e) {
    return e["format"] == "interstitial" && e["placement"] == "video_reward_end_game" && e["status"] == "shown";
  });
  EXPECT_TRUE(shown);
  // The missing video is logged before the fallback is reported.
  EXPECT_EQ(AnalyticsNames()[0], "Monetize_no_reward");
}

TEST_F(Ads, WithTheRewardedInterstitialFlagTheFallbackFindsNothingThoughAnInterstitialIsReady) {
  Network(1, 0, {{"fillRateRewarded", 0}});
  AdManager* ads = MakeAds();
  // The flag is added to the types already in use. It steers the fallback away from plain
  // interstitials, so the one that is ready stays unused.
  ads->MaxMediation->TypeAdsUse |= Inter_Reward;
  Run(1);
  ASSERT_TRUE(ads->MaxMediation->IsLoadInterstitial());
  EXPECT_EQ(ads->ShowAdsReward([](int) {}, "video_reward_choose_role", false), RewardAdStatus::NoVideoNoInterstitialReward);
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());
  EXPECT_TRUE(AnalyticsNames().empty());  // the caller logs for itself
}

TEST_F(Ads, WithNothingReadyTheAnswerIsThreeAndAnInterstitialStartsLoading) {
  Network(0, 0);
  AdManager* ads = MakeAds();
  // Half a second is shorter than the first retry wait of 2 s, so no timed retry can be mistaken
  // for the load counted below.
  Run(0.5);
  size_t before = LoadTimes(INTER_UNIT).size();
  EXPECT_EQ(ads->ShowAdsReward([](int) {}, "video_reward_revive", true), RewardAdStatus::NoVideoNoInterstitialReward);
  // No frame has run since the call, so the extra request was made by ShowAdsReward itself.
  EXPECT_EQ(LoadTimes(INTER_UNIT).size(), before + 1);
  auto names = AnalyticsNames();
  EXPECT_EQ(names, (std::vector<std::string>{"Monetize_no_reward", "Monetize_no_interstitial",
                                             "Monetize_no_reward_no_interstitial"}));
}

TEST_F(Ads, WhileOneAdIsOnScreenNoOtherIsShownOrPaidFor) {
  AdManager* ads = MakeAds();
  ASSERT_TRUE(ads->ShowInterstitial("end_game_lose", ADS_INTERSTITIAL));
  // Taken while the first ad is up; both refused calls must leave the count as it is.
  int impressions = Sdk().impressions();
  EXPECT_EQ(ads->ShowAdsReward([](int) {}, "video_reward_revive", true), RewardAdStatus::NoVideoNoInterstitialReward);
  EXPECT_FALSE(ads->ShowInterstitial("end_game_win", ADS_INTERSTITIAL));
  EXPECT_EQ(Sdk().impressions(), impressions);
  Run(1.1);  // the first one is over
  // The earlier refusal did not use up the loaded video, so the same request now succeeds.
  EXPECT_EQ(ads->ShowAdsReward([](int) {}, "video_reward_revive", true), RewardAdStatus::ShowVideoReward);
}

TEST_F(Ads, InterstitialIdsAnswerAsTheirKindSays) {
  AdManager* ads = MakeAds();
  int closed = 0;
  struct Case {
    int id;
    // ADS_NONE answers true without showing an ad, while 3 and ADS_REWARDED_INTERSTITIAL are
    // refused. The results depend on the kind of id, not on whether an ad is loaded.
    bool shown;
  } cases[] = {{ADS_NONE, true}, {ADS_INTERSTITIAL, true}, {3, false}, {ADS_REWARDED_INTERSTITIAL, false}};
  for (const Case& k : cases) {
    Run(1.2);  // whatever was shown has closed and loaded again
    EXPECT_EQ(ads->ShowInterstitial("end_game_lose", k.id, nullptr, [&] { ++closed; }, nullptr, nullptr), k.shown)
        << k.id;
  }
  EXPECT_EQ(closed, 1);  // id 0 reports "closed" at once
}

TEST_F(Ads, ASecondManagerGoesAndTheFirstStaysRegistered) {
  AdManager* first = MakeAds();
  MakeAds(false);
  // Gives the runtime frames in which to remove the second manager before the registration is
  // checked.
  Step(2);
  EXPECT_EQ(AdManager::Instance(), first);
  EXPECT_EQ(SdkManager::Instance().AdsManager, first);
  // Destroying the runtime must clear both registrations, or they would point at a destroyed
  // manager. TearDown resets `rt` again, which does nothing on an empty pointer.
  rt.reset();
  EXPECT_EQ(SdkManager::Instance().AdsManager, nullptr);
  EXPECT_EQ(AdManager::Instance(), nullptr);
}

TEST_F(Ads, NoIdOrKeyIsEverWrittenToTheLog) {
  // Mixed fills, failures and a delay make successful and failing paths both write to the logs
  // during the 60 s simulated below.
  Network(0.5, 0.5, {{"failureRate", 0.3}});
  // Copies the present settings and adds the key, so the unit ids searched for later stay in use.
  engine::Settings::Set("ads", [] {
    nlohmann::json a = *engine::Settings::Member("ads");
    a["sdkKey"] = "SECRETKEYSECRETKEY";
    return a;
  }());
  AdManager* ads = MakeAds();
  ads->ShowBanner(1);
  for (int i = 0; i < 20; ++i) {
    ads->ShowAdsReward([](int) {}, "video_house_system", true);
    ads->ShowInterstitial("ingame_inter", ADS_INTERSTITIAL);
    Run(3);
  }
  std::ifstream in(events);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without this check an empty or unwritten event log would pass the searches below.
  ASSERT_NE(all.find("ad_impression_zarvo"), std::string::npos);
  // Searching for the first part of the key also finds a copy that was cut short.
  for (const char* secret : {INTER_UNIT, VIDEO_UNIT, BANNER_UNIT, "SECRETKEY"}) EXPECT_EQ(all.find(secret), std::string::npos);
  for (auto& l : log.Lines())
    for (const char* secret : {INTER_UNIT, VIDEO_UNIT, BANNER_UNIT, "SECRETKEY"}) EXPECT_EQ(l.text.find(secret), std::string::npos);
}

TEST_F(Ads, TheBannerIsMadeAfterItsBidWhicheverWayTheBidGoes) {
  struct Case {
    bool reachable, validSlot;
    const char* extra;
  } cases[] = {{true, true, "amazon_ad_response"}, {true, false, "amazon_ad_error"}, {false, true, "amazon_ad_error"}};
  for (const Case& k : cases) {
    nlohmann::json ids = *engine::Settings::Member("ads");
    // The second case differs only in a slot id that is not in UUID form, the third only in having
    // no internet. Both end in the bid's error answer.
    ids["headerBiddingAppKey"] = "0a1b2c3d-0000-4000-8000-00000000abcd";
    ids["bannerSlotId"] = k.validSlot ? "9f8e7d6c-1111-4111-8111-000000001234" : "slot";
    engine::Settings::Set("ads", ids);
    engine::Settings::Set("internetReachable", k.reachable);
    // A latency of 1 s spreads start-up, bid and banner load over time, so each stage can be
    // checked on its own.
    Network(1, 1);
    AdManager* ads = MakeAds();
    EXPECT_TRUE(ads->ShowBanner(1));  // asked for before the bid is in
    Run(1.5);  // the SDK is up and the bid has gone out
    // The bid has not been answered at 1.5 s, so no parameter is set; a second later the answer is
    // in, and the banner gets another second to load.
    EXPECT_TRUE(ads->MaxMediation->bannerLocalExtraParameter.empty());
    Run(1);
    EXPECT_EQ(ads->MaxMediation->bannerLocalExtraParameter, k.extra);
    Run(1);
    // A failed bid does not stop the banner: the bad slot still gets one. Only the case without
    // internet ends with none on screen.
    EXPECT_EQ(ads->MaxMediation->IsBannerOnScreen(), k.reachable);
    EXPECT_EQ(AdOverlay::Instance().IsBannerShown(), k.reachable);
    TearDown();
    SetUp();
  }
}

TEST_F(Ads, PlacementsOutsideTheRegistryAreWarnedAboutOnce) {
  // Counts over the whole captured log each time, so the numbers are running totals.
  auto warnings = [&] {
    return std::count_if(log.Lines().begin(), log.Lines().end(),
                         [](auto& l) { return l.text.find("is not a placement") != std::string::npos; });
  };
  for (const char* known : {"end_game_win", "ingame_inter", "video_reward_upgrade_Speed", "video_house_system"}) {
    AdPlacements::CheckKnown(known);
    EXPECT_EQ(warnings(), 0) << known;
  }
  AdManager* ads = MakeAds();
  ads->ShowAdsReward([](int) {}, "video_revive_typo", true);
  ads->ShowAdsReward([](int) {}, "video_revive_typo", true);
  AdPlacements::CheckKnown("video_reward_upgrade_");
  // The repeated typo counts once and the bare upgrade prefix once. The prefix is refused although
  // the same text followed by Speed is accepted above.
  EXPECT_EQ(warnings(), 2);
}

// ---- app-open ads ----

class AppOpen : public AdsFixture {
 protected:
  AppOpenAdManager& M() { return AppOpenAdManager::Instance(); }
  // These tests drive the app-open manager and the overlay directly, without stepping the runtime.
  // Both get the same time, because the overlay's clock ends an ad and the manager has to follow.
  void Tick(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      now += 1.0 / 60;
      M().Tick(now);
      AdOverlay::Instance().Tick(now);
    }
  }
  void Start() {
    // Loading starts from the completion callback, so no request goes out before initialisation is
    // finished.
    M().Initialize([this] { M().LoadAd(); });
  }
  // Carries on from one Tick call to the next; a test that resets the manager also sets this back
  // to 0.
  double now = 0;
};

TEST_F(AppOpen, UnitsAreTriedInOrderOnceEachAndTheFirstAdShowsAtOnce) {
  Network(1, 1, {{"fillRateAppOpen", 0}});
  Start();
  // 10 s leaves ample room after three loads of 1 s each, so a fourth request or a second round
  // would show up in the list.
  Tick(10);
  std::vector<std::string> units;
  for (auto& r : M().Sdk().requests())
    if (r.what == "load") units.push_back(r.unitId);
  EXPECT_EQ(units, (std::vector<std::string>{M().AD_UNIT_ID_1, M().AD_UNIT_ID_2, M().AD_UNIT_ID_3}));
  EXPECT_EQ(M().numberRequest, 3);
  EXPECT_FALSE(M().IsAdAvailable());

  AppOpenAdManager::Reset();
  Network(1, 1, {{"fillRateAppOpen", 1}});
  now = 0;
  Start();
  Tick(2.1);
  // The first ad appears as soon as it is loaded, with no return from the background needed.
  EXPECT_TRUE(AdOverlay::Instance().IsShowing());
  EXPECT_TRUE(M().isShowingAd);
  EXPECT_TRUE(M().isFirtShow);
  Tick(1.1);  // dismissed: loads again from the first unit
  EXPECT_FALSE(M().isShowingAd);
  // Dismissal sets the count back to 0, so the next series can go through the three units again.
  EXPECT_EQ(M().numberRequest, 0);
  Tick(1.1);
  EXPECT_TRUE(M().IsAdAvailable());
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());  // later ads wait for a return
}

TEST_F(AppOpen, AReturnFromAMediationAdShowsNoneAndTheNextReturnDoes) {
  Network(1, 0.5);
  // Without this the loaded ad would show itself at once and there would be none waiting for the
  // returns below.
  M().isFirtShow = true;  // the launch's ad is behind us
  Start();
  Tick(1.2);
  ASSERT_TRUE(M().IsAdAvailable());
  M().IsShowAds = false;  // as showing a rewarded video leaves it
  M().OnReturnFromBackground();
  EXPECT_FALSE(AdOverlay::Instance().IsShowing());
  // The first return used up the mark left by the mediation ad, so the second shows the ad that
  // was kept.
  M().OnReturnFromBackground();
  EXPECT_TRUE(AdOverlay::Instance().IsShowing());
}

TEST_F(AppOpen, WithTheRemoteSwitchOffAdsLoadButNeverShow) {
  Network(1, 0.5);
  AppOpenAdManager::configShowAdsInter = false;
  Start();
  Tick(1.2);
  M().OnReturnFromBackground();
  // Results are kept in locals so that the static switch is back on before anything is checked.
  bool shown = AdOverlay::Instance().IsShowing();
  bool loaded = M().IsAdAvailable();
  AppOpenAdManager::configShowAdsInter = true;
  EXPECT_TRUE(loaded);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace game::testing
