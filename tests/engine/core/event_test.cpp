// Multicast events: snapshot dispatch, re-entrancy, RAII subscriptions, no allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/event.h"

// Counts every allocation in this test binary, so a test can assert a stretch makes none.
// GCC pairs the inlined malloc/free of these replacements with new/delete and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using engine::Event;
using engine::Subscription;

namespace {

TEST(EventTest, DeliversArgumentsToEverySubscriberInOrder) {
  Event<int, const std::string&> e;
  std::string seen;
  auto a = e.Subscribe([&](int n, const std::string& s) { seen += "a" + std::to_string(n) + s; });
  auto b = e.Subscribe([&](int n, const std::string& s) { seen += "b" + std::to_string(n) + s; });
  e.Invoke(1, "x");
  e(2, "y");
  EXPECT_EQ(seen, "a1xb1xa2yb2y");
  EXPECT_EQ(e.SubscriberCount(), 2u);
  EXPECT_TRUE(a.Active());
}

TEST(EventTest, DispatchSeesASnapshotOfSubscribers) {
  Event<> e;
  std::string seen;
  Subscription late, self, victim;
  auto first = e.Subscribe([&] {
    seen += "1";
    if (!late.Active()) late = e.Subscribe([&] { seen += "L"; });
    victim.Reset();  // removed before its turn: not called
  });
  self = e.Subscribe([&] {
    seen += "S";
    self.Reset();  // removing itself mid-call is fine
  });
  victim = e.Subscribe([&] { seen += "V"; });
  e.Invoke();
  EXPECT_EQ(seen, "1S");
  e.Invoke();
  EXPECT_EQ(seen, "1S1L");
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

TEST(EventTest, ReentrantDispatch) {
  Event<int> e;
  std::string seen;
  Subscription inner;
  auto outer = e.Subscribe([&](int depth) {
    seen += "o" + std::to_string(depth);
    if (depth < 2) e.Invoke(depth + 1);
    if (depth == 1) inner.Reset();  // removed in a nested dispatch: the outer one skips it too
  });
  inner = e.Subscribe([&](int depth) { seen += "i" + std::to_string(depth); });
  e.Invoke(0);
  EXPECT_EQ(seen, "o0o1o2i2");
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

TEST(EventTest, SubscriptionLifetime) {
  auto e = std::make_unique<Event<>>();
  int calls = 0;
  {
    auto scoped = e->Subscribe([&] { ++calls; });
    e->Invoke();
  }
  e->Invoke();
  EXPECT_EQ(calls, 1) << "dropping the subscription unsubscribes";
  Subscription kept = e->Subscribe([&] { ++calls; });
  Subscription moved = std::move(kept);
  EXPECT_FALSE(kept.Active());
  e->Invoke();
  EXPECT_EQ(calls, 2);
  Subscription other = e->Subscribe([&] { calls += 100; });
  other = std::move(moved);  // the old "other" goes away, the moved one stays
  e->Invoke();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(e->SubscriberCount(), 1u);
  e->Clear();
  e->Invoke();
  EXPECT_EQ(calls, 3);
  auto survivor = e->Subscribe([&] { ++calls; });
  e.reset();
  EXPECT_FALSE(survivor.Active());
  survivor.Reset();  // the event is gone: must not touch it
  Subscription empty;
  empty.Reset();
  EXPECT_FALSE(empty.Active());
}

TEST(EventTest, OwnerDestroyedDuringDispatch) {
  auto e = std::make_unique<Event<>>();
  int after = 0;
  auto killer = e->Subscribe([&] { e.reset(); });
  auto next = e->Subscribe([&] { ++after; });
  e->Invoke();
  EXPECT_EQ(e, nullptr);
  EXPECT_LE(after, 1);
}

TEST(EventTest, ClearDuringDispatchStopsTheRest) {
  Event<> e;
  int calls = 0;
  auto a = e.Subscribe([&] {
    ++calls;
    e.Clear();
  });
  auto b = e.Subscribe([&] { ++calls; });
  e.Invoke();
  e.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(EventTest, InvokeAllocatesNothing) {
  Event<int, float> e;
  long sum = 0;
  Subscription removed;
  auto a = e.Subscribe([&](int n, float) { sum += n; });
  auto b = e.Subscribe([&](int n, float f) {
    sum += n * static_cast<long>(f);
    removed.Reset();
    if (n == 1) e.Invoke(2, 1.0f);  // nested dispatch
  });
  removed = e.Subscribe([&](int, float) { sum += 1000; });
  auto c = e.Subscribe([&](int n, float) { sum -= n; });
  e.Invoke(0, 0.0f);  // warm up and compact the removal
  long before = g_allocations.load();
  for (int i = 0; i < 100; ++i) e.Invoke(1, 2.0f);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_GT(sum, 0);
  // The counter itself works: an allocation here is seen.
  auto probe = std::make_unique<int>(5);
  EXPECT_GT(g_allocations.load() - before, 0);
}

}  // namespace
