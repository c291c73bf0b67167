// Bullet's allocator counted alongside operator new (tests/support/counting_new.cpp), so the
// physics no-allocation checks see Bullet's allocations too.
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "physics_test_util.h"

namespace physics_test {
namespace {
void* CountedBulletAlloc(size_t n) {
  test_support::CountAllocation();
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
