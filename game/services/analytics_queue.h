#pragma once
// Where analytics events wait for the collector. Every event is appended to a file in the
// data folder as it happens (one JSON object a line, flushed at once), so a crash or a kill
// loses nothing that was logged; when a collector URL is set, batches are posted from a worker
// thread and removed from the file only once the collector accepted them. A failed post waits
// longer each time (2, 4, ... up to 300 s) and one post at most is in flight, so a dead
// collector costs no frame time. The queue is bounded: past MAX_EVENTS the oldest tenth is
// dropped, with a warning, so an installation that never goes online cannot fill the disk.
#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

class AnalyticsQueue {
 public:
  static constexpr size_t MAX_EVENTS = 20000;  ///< kept on disk at most
  static constexpr size_t BATCH_SIZE = 100;    ///< events in one post
  static constexpr size_t DROP_CHUNK = MAX_EVENTS / 10;  ///< dropped at once when full
  static constexpr double MAX_BACKOFF_SECONDS = 300;

  /// Reads what an earlier run left in `folder`/queue.jsonl (a torn last line from a crash is
  /// skipped) and appends there from now on.
  void Open(const std::string& folder);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  void Push(nlohmann::json event);
  /// Posts the next batch when one is due: `collectorUrl` empty or `online` false waits.
  /// `now` is real time in seconds.
  void Update(const std::string& collectorUrl, bool online, double now);

  size_t Size() const { return events_.size(); }
  const std::deque<nlohmann::json>& Events() const { return events_; }
  bool InFlight() const { return inFlight_; }
  double NextAttemptAt() const { return nextAttempt_; }
  int Failures() const { return failures_; }

  ~AnalyticsQueue() { Close(); }

 private:
  void Rewrite();
  void WriteAcked(size_t n);
  size_t acked_ = 0;  ///< lines at the head of the file already taken by the collector
  std::string folder_;
  std::FILE* file_ = nullptr;
  std::deque<nlohmann::json> events_;
  bool inFlight_ = false;
  int failures_ = 0;
  double nextAttempt_ = 0;
  double pendingBackoff_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool droppedWarned_ = false;
};

}  // namespace game
