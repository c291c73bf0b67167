// What the analytics path costs a frame: logging one event (the event log is closed, so this
// is the queue's append and flush), and the queue's per-frame update while the collector is
// stalled, against the same update with no collector set.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/net/file_cache.h"
#include "engine/net/http.h"
#include "engine/storage/player_prefs.h"
#include "game/services/analytics.h"
#include "game/services/analytics_queue.h"
#include "game/services/game_service.h"

namespace {

std::string Folder() {
  auto f = std::filesystem::temp_directory_path() / "hh_bench_analytics";
  std::filesystem::remove_all(f);
  return f.string();
}

void BM_LogEventToTheQueue(benchmark::State& state) {
  engine::PlayerPrefs::OpenInMemory();
  game::AnalyticsQueue q;
  q.Open(Folder());
  game::Analytics::queue = &q;
  game::GameService::AnalyticsInitialized = true;
  for (auto _ : state) game::Analytics::LogEndGameWin(7);
  game::Analytics::queue = nullptr;
  game::GameService::AnalyticsInitialized = false;
}
BENCHMARK(BM_LogEventToTheQueue);

void UpdateLoop(benchmark::State& state, const std::string& url) {
  game::AnalyticsQueue q;
  q.Open(Folder());
  for (int i = 0; i < 500; ++i) q.Push({{"name", "e"}});
  double t = 0;
  for (auto _ : state) {
    q.Update(url, true, t);
    engine::Http::DeliverCompleted();
    t += 1.0 / 60;
  }
}

void BM_QueueUpdateNoCollector(benchmark::State& state) { UpdateLoop(state, ""); }
BENCHMARK(BM_QueueUpdateNoCollector);

void BM_QueueUpdateStalledCollector(benchmark::State& state) {
  httplib::Server srv;
  std::atomic<bool> release{false};
  srv.Post("/collect", [&](const httplib::Request&, httplib::Response&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  int port = srv.bind_to_any_port("127.0.0.1");
  std::thread th([&] { srv.listen_after_bind(); });
  while (!srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  UpdateLoop(state, "http://127.0.0.1:" + std::to_string(port) + "/collect");
  release = true;
  engine::Http::Shutdown();
  srv.stop();
  th.join();
}
BENCHMARK(BM_QueueUpdateStalledCollector);

}  // namespace

BENCHMARK_MAIN();
