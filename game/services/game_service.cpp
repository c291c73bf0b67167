/*
 * Brings analytics up over several frames and then keeps its event queue running. Start launches
 * the availability check and a routine that waits for the answer; on Done, InitializeAnalytics
 * opens the queue, shares it through Analytics::queue and starts remote configuration. Update
 * delivers finished HTTP requests and drives the queue, and OnDestroy withdraws the shared
 * pointers before the queue is freed.
 */
#include "game/services/game_service.h"

#include <exception>

#include "engine/content/settings.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/net/file_cache.h"
#include "engine/net/http.h"
#include "game/services/analytics.h"
#include "game/services/analytics_queue.h"
#include "game/services/zarvo_remote_config.h"

namespace game {
namespace {
GameService* g_instance = nullptr;
constexpr const char* APP_VERSION = "200012";
}  // namespace

bool GameService::AnalyticsInitialized = false;
bool GameService::IsLoadRemoteConfigSucces = false;
std::function<void()> GameService::ActionInitAnalyticsDone;

// Adds the days of the months before to the day, plus one after February in a leap year: 1 March
// 2024 is 59 + 1 + 1 = 61, in 2023 it is 60. A month outside 1 to 12 gives 1; the day is not
// checked.
int DayOfYear(int year, int month, int day) {
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12) return 1;
  return before[month - 1] + day + (leap && month > 2 ? 1 : 0);
}

// Defined here because the header only forward-declares AnalyticsQueue, and destroying the
// unique_ptr needs the full type.
GameService::GameService() = default;
GameService::~GameService() = default;
GameService* GameService::Instance() { return g_instance; }

void GameService::Awake() { g_instance = this; }

void GameService::Start() {
  InitData();
  StartRoutine(InitAnalytics());
}

void GameService::InitData() {
  analyticsReady = VerifyAnalytics::Verifying;
  try {
    bool available = engine::Settings::GetBool("analyticsAvailable", true);
    // The check answers asynchronously, as the real one does: on the next frame.
    StartRoutine([](GameService* self, bool ok) -> engine::Routine {
      // The lambda object is gone by the time this resumes, so self and ok are parameters, which
      // live in the coroutine frame, and not captures.
      co_await engine::NextFrame{};
      if (ok) {
        self->analyticsReady = VerifyAnalytics::Done;
      } else {
        self->analyticsReady = VerifyAnalytics::Error;
        engine::Log::Error("Could not resolve all analytics dependencies: the service is not available");
      }
    }(this, available));
  } catch (const std::exception& e) {
    // Leaving Verifying also ends the wait in InitAnalytics.
    analyticsReady = VerifyAnalytics::Error;
    engine::Log::Error(std::string("analytics: the dependency check failed: ") + e.what());
  }
}

engine::Routine GameService::InitAnalytics() {
  while (analyticsReady == VerifyAnalytics::Verifying) co_await engine::NextFrame{};
  if (analyticsReady == VerifyAnalytics::Done) InitializeAnalytics();
}

void GameService::InitializeAnalytics() {
  try {
    // Raised before the set-up is complete because Analytics drops calls while it is false, and
    // the user properties below would be lost. The catch lowers it again.
    AnalyticsInitialized = true;
    analyticsUrl = engine::Settings::GetString("analytics_url", "");
    // An empty URL is a valid choice and gives no warning; the null arguments make ParseUrl a
    // plain validity test.
    if (!analyticsUrl.empty() && !engine::ParseUrl(analyticsUrl, nullptr, nullptr)) {
      engine::Log::Warning("settings: analytics_url is not an http(s) URL; events stay in the local queue");
      analyticsUrl.clear();
    }
    queue_ = std::make_unique<AnalyticsQueue>();
    queue_->Open(engine::FileCache::DataFolder() + "/analytics");
    Analytics::queue = queue_.get();
    ZarvoRemoteConfig::RemoteConfigInit();
    ZarvoRemoteConfig::FetchData();
    collectionEnabled = true;
    engine::DateTime now = engine::Clock::Now();
    Analytics::SetUserProperty("last_login", std::to_string(DayOfYear(now.year, now.month, now.day)));
    Analytics::SetUserProperty("app_version", APP_VERSION);
    sessionTimeoutMinutes = 30;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("analytics: initialisation failed: ") + e.what());
    AnalyticsInitialized = false;
    // Set on failure too, so code polling this flag is not left waiting for a fetch that will not
    // come.
    IsLoadRemoteConfigSucces = true;
  }
}

void GameService::Update() {
  engine::Http::DeliverCompleted();
  // The key is made once: a name past the short-string size would allocate every frame.
  static const std::string INTERNET_REACHABLE = "internetReachable";
  if (queue_) queue_->Update(analyticsUrl, engine::Settings::GetBool(INTERNET_REACHABLE, true), engine::Time::unscaledTime());
}

void GameService::OnDestroy() {
  // If a newer instance has already taken over in Awake, its pointer stays.
  if (g_instance == this) g_instance = nullptr;
  if (Analytics::queue == queue_.get()) Analytics::queue = nullptr;
  AnalyticsInitialized = false;
  queue_.reset();
}

}  // namespace game
