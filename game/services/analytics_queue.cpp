#include "game/services/analytics_queue.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"
#include "engine/net/file_cache.h"
#include "engine/net/http.h"

namespace game {

void AnalyticsQueue::Open(const std::string& folder) {
  Close();
  folder_ = folder;
  engine::FileCache cache(folder_);
  events_.clear();
  int torn = 0;
  // Lines at the head of the file that the collector already took (see Acknowledge).
  size_t skip = 0;
  if (auto ack = cache.Read("queue.acked", 64)) skip = std::strtoull(ack->c_str(), nullptr, 10);
  if (auto text = cache.Read("queue.jsonl", size_t{256} << 20)) {
    size_t start = 0;
    while (start < text->size()) {
      size_t end = text->find('\n', start);
      if (end == std::string::npos) end = text->size();
      std::string_view line(text->data() + start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        ++torn;
        continue;
      }
      if (skip > 0) {
        --skip;
        continue;
      }
      events_.push_back(std::move(j));
    }
  }
  if (torn > 0) engine::Log::Warning("analytics: skipped " + std::to_string(torn) + " unreadable line(s) of the queue");
  while (events_.size() > MAX_EVENTS) events_.pop_front();
  // Rewritten whole once, so a torn line is not left in the middle of later appends.
  Rewrite();
  file_ = std::fopen(cache.PathOf("queue.jsonl").c_str(), "ab");
  if (!file_) engine::Log::Warning("analytics: cannot open the queue in " + folder_ + "; events are kept in memory only");
}

void AnalyticsQueue::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // An answer arriving after this finds the queue gone and is ignored.
  *alive_ = false;
  alive_ = std::make_shared<bool>(true);
  inFlight_ = false;
}

void AnalyticsQueue::WriteAcked(size_t n) {
  std::string error;
  if (!engine::FileCache(folder_).Write("queue.acked", std::to_string(n), &error)) engine::Log::Warning("analytics: " + error);
}

void AnalyticsQueue::Rewrite() {
  if (folder_.empty()) return;
  // The count goes to 0 before the file loses its head: a crash in between sends some events
  // twice rather than skipping ones the collector never had.
  acked_ = 0;
  WriteAcked(0);
  std::string text;
  for (const auto& e : events_) text += e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  engine::FileCache cache(folder_);
  std::string error;
  bool reopen = file_ != nullptr;
  if (reopen) std::fclose(file_);
  file_ = nullptr;
  if (!cache.Write("queue.jsonl", text, &error)) engine::Log::Warning("analytics: " + error);
  if (reopen) file_ = std::fopen(cache.PathOf("queue.jsonl").c_str(), "ab");
}

void AnalyticsQueue::Push(nlohmann::json event) {
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  events_.push_back(std::move(event));
  if (events_.size() > MAX_EVENTS) {
    if (!droppedWarned_) engine::Log::Warning("analytics: the queue is full; the oldest events are dropped");
    droppedWarned_ = true;
    // A tenth goes at once, so the file is rewritten once per DROP_CHUNK events, not per event.
    // While a batch is out its events must stay at the front: the drop starts behind them.
    size_t keep = inFlight_ ? std::min(BATCH_SIZE, events_.size()) : 0;
    size_t drop = std::min(DROP_CHUNK, events_.size() - keep);
    events_.erase(events_.begin() + static_cast<long>(keep), events_.begin() + static_cast<long>(keep + drop));
    Rewrite();
    return;
  }
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
  }
}

void AnalyticsQueue::Update(const std::string& collectorUrl, bool online, double now) {
  if (pendingBackoff_ > 0) {
    nextAttempt_ = now + pendingBackoff_;
    pendingBackoff_ = 0;
  }
  if (inFlight_ || events_.empty() || collectorUrl.empty() || !online || now < nextAttempt_) return;
  size_t n = std::min(BATCH_SIZE, events_.size());
  nlohmann::json batch = nlohmann::json::array();
  for (size_t i = 0; i < n; ++i) batch.push_back(events_[i]);
  nlohmann::json body = {{"events", std::move(batch)}};
  inFlight_ = true;
  engine::HttpRequest rq;
  rq.method = "POST";
  rq.url = collectorUrl;
  rq.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  rq.totalTimeoutSeconds = 20;
  rq.maxBodyBytes = 64 << 10;
  std::weak_ptr<bool> alive = alive_;
  engine::Http::Send(std::move(rq), [this, alive, n](const engine::HttpResponse& r) {
    auto a = alive.lock();
    if (!a || !*a) return;
    inFlight_ = false;
    if (r.ok) {
      failures_ = 0;
      nextAttempt_ = 0;
      for (size_t i = 0; i < n && !events_.empty(); ++i) events_.pop_front();
      // Only a count is written per batch; the file is compacted once most of it is sent, so
      // draining a long backlog does not rewrite it for every batch.
      acked_ += n;
      if (events_.empty() || acked_ > events_.size()) Rewrite();
      else WriteAcked(acked_);
      return;
    }
    ++failures_;
    // Counted from the next frame's clock: the answer itself may have taken its time-out.
    pendingBackoff_ = std::min(MAX_BACKOFF_SECONDS, 2.0 * static_cast<double>(1 << std::min(failures_ - 1, 16)));
    if (failures_ == 1) engine::Log::Info("analytics: the collector did not take a batch (" + r.error + "); retrying later");
  });
}

}  // namespace game
