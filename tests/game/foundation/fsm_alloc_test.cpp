// Counts every heap allocation in this test binary to prove that ticking a machine makes none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "game/foundation/fsm.h"
#include "game/foundation/fsm_action.h"

namespace {
// Set to zero at compile time, so it is ready for allocations made by static initialisers before
// main. It is not atomic: exact counts need a single allocating thread.
long g_allocations = 0;

// Uses malloc because calling new here would recurse. A request for 0 bytes becomes 1, since
// malloc(0) may return null while operator new must return a usable pointer or throw.
void* CountedAlloc(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
// The non-throwing form reports failure by returning null, so it cannot go through CountedAlloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
// Memory above comes from malloc, so each form of delete has to end in free. The sized forms have
// no use for the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace game {
namespace {

class Counter : public FSMAction {
 public:
  using FSMAction::FSMAction;
  void OnUpdate() override { ++updates; }
  void OnLateUpdate() override { ++lateUpdates; }
  void OnFixedUpdate() override { ++fixedUpdates; }
  long updates = 0, lateUpdates = 0, fixedUpdates = 0;
};

// Guards the test below: if the replaced operators were not in effect, its count would be zero
// whatever the machine did.
TEST(FsmAllocation, CounterSeesAllocations) {
  const long before = g_allocations;
  auto p = std::make_unique<int>(3);
  EXPECT_GT(g_allocations, before);
  EXPECT_EQ(*p, 3);
}

TEST(FsmAllocation, TickingAllocatesNothing) {
  FSM fsm("Alloc");
  FSMState* s = fsm.AddState(0);
  FSMState* other = fsm.AddState(1);
  std::vector<std::unique_ptr<Counter>> actions;
  for (int i = 0; i < 6; ++i) {
    actions.push_back(std::make_unique<Counter>(s));
    s->AddAction(actions.back().get());
  }
  other->AddAction(actions[0].get());  // foreign: warns once, here, outside the measured loop
  fsm.Begin(0);

  // Taken after Begin, so setting up and entering the first state are not counted.
  const long before = g_allocations;
  for (int frame = 0; frame < 1000; ++frame) {
    fsm.Tick();
    fsm.LateTick();
    fsm.PhysicsTick();
  }
  // Stored before the checks, because gtest may allocate while it evaluates them.
  const long made = g_allocations - before;

  EXPECT_EQ(made, 0);
  // Shows that the loop did real work: a machine that skipped its actions would also allocate
  // nothing.
  for (auto& a : actions) {
    EXPECT_EQ(a->updates, 1000);
    EXPECT_EQ(a->lateUpdates, 1000);
    EXPECT_EQ(a->fixedUpdates, 1000);
  }
}

}  // namespace
}  // namespace game
