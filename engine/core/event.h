#pragma once
// Multicast events with RAII subscriptions.
//
// Dispatch sees the subscribers present when it starts: one added during a dispatch is
// called from the next one on, one removed during a dispatch is not called any more.
// Dispatch may re-enter. Dispatching allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct EventCore {
  virtual ~EventCore() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

/// Keeps a callback subscribed while it lives. Moving keeps the subscription; Reset or
/// destruction removes it. Safe after the event itself is gone.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventCore> core, uint64_t id) : core_(std::move(core)), id_(id) {}
  Subscription(Subscription&& o) noexcept : core_(std::move(o.core_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      core_ = std::move(o.core_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset() {
    if (id_ != 0) {
      if (auto c = core_.lock()) c->Remove(id_);
      id_ = 0;
    }
    core_.reset();
  }
  bool Active() const { return id_ != 0 && !core_.expired(); }

 private:
  std::weak_ptr<detail::EventCore> core_;
  uint64_t id_ = 0;
};

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  Event() : core_(std::make_shared<Core>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Callback cb) {
    uint64_t id = ++core_->nextId;
    core_->entries.push_back(std::make_unique<Entry>(Entry{id, std::move(cb), true}));
    return Subscription(core_, id);
  }

  void Invoke(Args... args) {
    Core* c = core_.get();
    size_t count = c->entries.size();
    if (count == 0) return;  // most events of most objects have no one listening
    // Keep the core alive even if a callback destroys the event's owner.
    std::shared_ptr<Core> hold = core_;
    ++c->depth;
    for (size_t i = 0; i < count && i < c->entries.size(); ++i) {
      Entry* e = c->entries[i].get();
      if (e->alive) e->fn(args...);
    }
    if (--c->depth == 0 && c->removed) c->Compact();
  }
  void operator()(Args... args) { Invoke(args...); }

  size_t SubscriberCount() const {
    size_t n = 0;
    for (auto& e : core_->entries) n += e->alive;
    return n;
  }
  void Clear() {
    for (auto& e : core_->entries) e->alive = false;
    core_->removed = true;
    if (core_->depth == 0) core_->Compact();
  }

 private:
  struct Entry {
    uint64_t id;
    Callback fn;
    bool alive;
  };
  struct Core : detail::EventCore {
    std::vector<std::unique_ptr<Entry>> entries;
    uint64_t nextId = 0;
    int depth = 0;
    bool removed = false;  ///< some entry is no longer alive and waits to be dropped
    void Remove(uint64_t id) override {
      for (auto& e : entries)
        if (e->id == id && e->alive) {
          e->alive = false;
          removed = true;
        }
      if (depth == 0) Compact();
    }
    void Compact() {
      if (!removed) return;
      size_t w = 0;
      for (size_t r = 0; r < entries.size(); ++r)
        if (entries[r]->alive) entries[w++] = std::move(entries[r]);
      entries.resize(w);
      removed = false;
    }
  };
  std::shared_ptr<Core> core_;
};

}  // namespace engine
