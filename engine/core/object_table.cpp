// The object table: every object's slot, and the generations that keep old handles empty.
#include "engine/core/runtime.h"

namespace engine {

// Puts the object in a free slot, the last one freed first, or in a new slot at the end of the
// table.
void Runtime::Register(Object* o) {
  uint32_t idx;
  if (!freeSlots_.empty()) {
    idx = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    idx = static_cast<uint32_t>(slots_.size());
    slots_.push_back({nullptr, firstGeneration_});
    // Growing the table may move its array, so the pointer and count published to Object must be
    // renewed.
    PublishSlots();
  }
  slots_[idx].ptr = o;
  o->handle_ = {idx, slots_[idx].generation};
  ++objectsMade_;
}

void Runtime::Unregister(Object* o) {
  Handle h = o->handle_;
  // A second call for the same object stops here, so its slot can't enter the free list twice.
  if (h.index == 0 || h.index >= slots_.size() || slots_[h.index].ptr != o) return;
  slots_[h.index].ptr = nullptr;
  // Handles given out earlier now fail the compare in Resolve: {5, 1} stays empty once slot 5 is
  // at generation 2.
  ++slots_[h.index].generation;
  ++objectsRemoved_;
  freeSlots_.push_back(h.index);
}

void Runtime::PublishSlots() const {
  if (Current() != this) return;
  Object::currentSlots_ = slots_.data();
  Object::slotCount_ = slots_.size();
}

Object* Runtime::Resolve(Handle h) const {
  if (h.index == 0 || h.index >= slots_.size()) return nullptr;
  const ObjectSlot& s = slots_[h.index];
  return s.generation == h.generation ? s.ptr : nullptr;
}

}  // namespace engine
