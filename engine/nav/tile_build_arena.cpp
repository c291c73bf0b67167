#include "engine/nav/tile_build_arena.h"

#include <DetourAlloc.h>

#include <cstdint>

namespace engine::nav_detail {

namespace {
constexpr size_t ALIGN = 16;
size_t Aligned(size_t n) { return (n + ALIGN - 1) & ~(ALIGN - 1); }
}  // namespace

TileBuildArena::~TileBuildArena() {
  ReleaseOverflow();
  dtFree(block_);
}

void TileBuildArena::SetPooled(bool on) {
  reset();
  pooled_ = on;
}

void TileBuildArena::ReleaseOverflow() {
  for (void* p : overflow_) dtFree(p);
  overflow_.clear();
}

void TileBuildArena::reset() {
  // Every pointer of the last rebuild is dead now (Detour resets before each one).
  ReleaseOverflow();
  if (pooled_ && wanted_ > capacity_) {
    dtFree(block_);
    const size_t grown = Aligned(wanted_ + wanted_ / 2);
    block_ = static_cast<unsigned char*>(dtAlloc(grown, DT_ALLOC_PERM));
    capacity_ = block_ ? grown : 0;
    ++heapAllocations_;
  }
  used_ = 0;
  wanted_ = 0;
}

void* TileBuildArena::alloc(const size_t size) {
  if (!pooled_) {
    ++heapAllocations_;
    return dtAlloc(size, DT_ALLOC_TEMP);
  }
  const size_t n = Aligned(size ? size : 1);
  wanted_ += n;
  if (block_ && capacity_ - used_ >= n) {
    void* p = block_ + used_;
    used_ += n;
    return p;
  }
  // The overflow list is kept short by the block's growth; a failed heap allocation fails
  // the rebuild as Detour's own allocator would.
  void* p = dtAlloc(n, DT_ALLOC_TEMP);
  if (!p) return nullptr;
  ++heapAllocations_;
  overflow_.push_back(p);
  return p;
}

void TileBuildArena::free(void* ptr) {
  if (!ptr) return;
  if (!pooled_) {
    dtFree(ptr);
    return;
  }
  // Pooled memory lives until the next reset; a heap block of this rebuild too (freeing it
  // here would need a search of the overflow list, which a reset empties anyway).
}

}  // namespace engine::nav_detail
