// Counts heap allocations for the no-allocation checks: every operator new in this binary and
// every Bullet allocation go through here.
#include <cstdlib>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

#include "physics_test_util.h"

namespace physics_test {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};

namespace {
void* CountedBulletAlloc(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void BulletFree(void* p) { std::free(p); }
}  // namespace

void InstallBulletCounter() { btAlignedAllocSetCustom(CountedBulletAlloc, BulletFree); }
namespace {
// Before any Bullet object exists, so every Bullet allocation is seen.
const int g_installed = (InstallBulletCounter(), 0);
}  // namespace
}  // namespace physics_test

void* operator new(size_t n) {
  if (physics_test::g_counting.load(std::memory_order_relaxed))
    physics_test::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// Every other form of new and delete too, so whatever one allocates the matching other frees:
// a library allocating with the nothrow or aligned forms (the C++ runtime's temporary buffers,
// the software GL driver) must not have its memory handed to a free() of another allocator.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(size_t n, std::align_val_t a) {
  auto align = static_cast<size_t>(a);
  if (align < sizeof(void*)) align = sizeof(void*);
  size_t size = n ? (n + align - 1) / align * align : align;  // aligned_alloc wants a multiple
  if (physics_test::g_counting.load(std::memory_order_relaxed))
    physics_test::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::aligned_alloc(align, size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return operator new(n, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return operator new(n, a, std::nothrow);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
