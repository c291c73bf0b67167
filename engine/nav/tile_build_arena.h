#pragma once
// Scratch memory for the tile cache's rebuilds. A rebuild (every re-cut of a carved hole)
// makes its layer, regions, contours and polygons in a few dozen small allocations and frees
// them all when it ends; this hands them out of one kept block instead, so steady play does
// not touch the heap for them. A rebuild that needs more than the block takes the rest from
// the heap and the block grows to fit before the next one.
#include <DetourTileCacheBuilder.h>

#include <cstddef>
#include <vector>

namespace engine::nav_detail {

class TileBuildArena final : public dtTileCacheAlloc {
 public:
  TileBuildArena() = default;
  TileBuildArena(const TileBuildArena&) = delete;
  TileBuildArena& operator=(const TileBuildArena&) = delete;
  ~TileBuildArena() override;

  /// false (tests): every allocation goes to the heap, as Detour's own allocator does.
  void SetPooled(bool on);
  bool pooled() const { return pooled_; }
  /// Bytes of the kept block.
  size_t capacity() const { return capacity_; }
  /// Allocations this arena passed on to the heap (block growth included).
  long heapAllocations() const { return heapAllocations_; }

  void reset() override;
  void* alloc(const size_t size) override;
  void free(void* ptr) override;

 private:
  void ReleaseOverflow();

  bool pooled_ = true;
  unsigned char* block_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
  size_t wanted_ = 0;            // what the current rebuild asked for in all
  std::vector<void*> overflow_;  // heap blocks of the current rebuild
  long heapAllocations_ = 0;
};

}  // namespace engine::nav_detail
