#pragma once
#include <atomic>

namespace render_test {
extern std::atomic<long> g_allocs;
extern std::atomic<bool> g_counting;
/// Counts operator new calls while alive.
struct AllocScope {
  AllocScope() { g_allocs = 0; g_counting = true; }
  ~AllocScope() { g_counting = false; }
  long count() const { return g_allocs.load(); }
};
}  // namespace render_test
