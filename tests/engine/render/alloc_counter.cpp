// Counts heap allocations for the no-allocation checks.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace render_test {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
}  // namespace render_test

void* operator new(size_t n) {
  if (render_test::g_counting.load(std::memory_order_relaxed)) render_test::g_allocs.fetch_add(1);
  // malloc(0) may return null, which would look like exhausted memory and throw, so a zero-byte
  // request asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Array requests go through the operator above, so each is counted once.
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
