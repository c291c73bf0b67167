#pragma once
// Heap allocation counting for the no-allocation checks: a test binary that links
// counting_new.cpp sends every form of operator new and delete through it.
#include <atomic>

namespace test_support {

/// Allocations seen while `g_counting` is on.
extern std::atomic<long> g_allocs;
extern std::atomic<bool> g_counting;

/// Counts one allocation when counting is on (for other allocators hooked in by a test).
inline void CountAllocation() {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
}

/// Counts operator new calls while alive.
struct AllocScope {
  AllocScope() {
    g_allocs = 0;
    g_counting = true;
  }
  ~AllocScope() { g_counting = false; }
  long count() const { return g_allocs.load(); }
};

}  // namespace test_support
