#pragma once
// Base of everything that lives in a scene, and the weak handles that game code keeps.
//
// Every object gets a slot in one table; a handle is the slot index plus the slot's
// generation at creation. A handle to a destroyed object reads as empty, so code may keep
// handles to things that another system destroys.
#include <cstdint>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
  uint32_t index = 0;       ///< slot in the object table; 0 is never used
  uint32_t generation = 0;  ///< slot generation when the handle was taken
  bool operator==(const Handle&) const = default;
  explicit operator bool() const { return index != 0; }
};

class Object;

/// One place of the object table: the object there and the generation handles must match.
struct ObjectSlot {
  Object* ptr = nullptr;
  uint32_t generation = 1;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle GetHandle() const { return handle_; }
  int GetInstanceID() const { return static_cast<int>(handle_.index); }
  /// True once Destroy was requested; the object still exists until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

  /// Deferred destruction: at the end of the frame (or after `delay` seconds of game time).
  static void Destroy(Object* obj, float delay = 0.0f);
  /// Looks a handle up; nullptr when the object is gone. Inline over the current runtime's
  /// table: every Ref read goes through here.
  static Object* Resolve(Handle h) {
    if (h.index == 0 || h.index >= slotCount_) return nullptr;
    const ObjectSlot& s = currentSlots_[h.index];
    return s.generation == h.generation ? s.ptr : nullptr;
  }

  virtual std::string ToString() const;

  /// Changes whenever a parent link, a component list or a destroy request changes anywhere:
  /// what was found by walking the hierarchy (GetComponentInParent) still holds while it stays.
  static uint64_t StructureEpoch() { return structureEpoch_; }
  static void StructureChanged() { ++structureEpoch_; }

 protected:
  friend class Runtime;
  bool destroyRequested_ = false;

 private:
  Handle handle_;
  static inline uint64_t structureEpoch_ = 1;
  // The current runtime's object table, republished by it whenever the table moves.
  static inline const ObjectSlot* currentSlots_ = nullptr;
  static inline size_t slotCount_ = 0;
};

/// A weak handle: reads as nullptr once the object is destroyed. This is how anything that
/// outlives a frame (a member, a list, a lambda) keeps a scene object.
///
/// The pointer is kept next to the handle only to save a cast; it is never read or handed
/// out until the handle has resolved to that same object, so a freed object is never touched.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) {
      object_ = static_cast<const Object*>(p);
      handle_ = object_->GetHandle();
    }
  }
  /// From a Ref to a derived type.
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const {
    if (!handle_) return nullptr;
    // Besides the generation, the slot must hold this very object: runtimes number their
    // generations apart, and this still holds should a handle slip past that.
    const Object* live = Object::Resolve(handle_);
    return live && live == object_ ? ptr_ : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  /// Same object, or both empty/gone (a dead Ref equals nullptr).
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  Handle GetHandle() const { return handle_; }
  void Reset() { *this = Ref(); }

 private:
  Handle handle_;
  const Object* object_ = nullptr;  ///< compared with what the handle resolves to, never dereferenced
  T* ptr_ = nullptr;
};

/// The objects of a list of Refs that still exist, looked up now: for use within this frame.
template <class T>
std::vector<T*> Live(const std::vector<Ref<T>>& refs) {
  std::vector<T*> out;
  out.reserve(refs.size());
  for (const Ref<T>& r : refs)
    if (T* p = r.Get()) out.push_back(p);
  return out;
}

/// Whether Live(refs) would be non-empty, without making the list.
template <class T>
bool AnyLive(const std::vector<Ref<T>>& refs) {
  for (const Ref<T>& r : refs)
    if (r.Get()) return true;
  return false;
}

/// Live(), into a list of the caller's: once that has grown to fit, a lookup allocates nothing.
template <class T>
void LiveInto(const std::vector<Ref<T>>& refs, std::vector<T*>& out) {
  out.clear();
  out.reserve(refs.size());  // grows at most once, to the whole list, never one by one
  for (const Ref<T>& r : refs)
    if (T* p = r.Get()) out.push_back(p);
}

/// A list kept for a walk that runs every frame over Live() objects. A walk started while one
/// is still on (a callback of the walk walking again) gets a fresh list of its own, so neither
/// sees the other's change under it.
template <class T>
class LiveList {
 public:
  class Walk {
   public:
    Walk(LiveList& owner, const std::vector<Ref<T>>& refs) : owner_(owner), nested_(owner.walking_) {
      owner_.walking_ = true;
      LiveInto(refs, items());
    }
    ~Walk() {
      if (!nested_) owner_.walking_ = false;
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    std::vector<T*>& items() { return nested_ ? own_ : owner_.items_; }
    typename std::vector<T*>::iterator begin() { return items().begin(); }
    typename std::vector<T*>::iterator end() { return items().end(); }

   private:
    LiveList& owner_;
    bool nested_;
    std::vector<T*> own_;
  };

  /// Sizes the kept list up front (at a level's start or where the owner is made), so that
  /// its first walk allocates nothing either.
  void Reserve(size_t n) { items_.reserve(n); }

 private:
  std::vector<T*> items_;
  bool walking_ = false;
};

/// "Exists" test in the engine's sense: the object has not been destroyed yet.
template <class T>
bool Exists(const Ref<T>& r) {
  return r.Get() != nullptr;
}
inline bool Exists(Handle h) { return Object::Resolve(h) != nullptr; }
/// A raw pointer cannot answer this: once its object is freed, asking it is undefined. Keep a
/// Ref<T> (or a Handle) across frames; a pointer got this frame needs at most a null check.
template <class T>
bool Exists(const T*) = delete;
template <class T>
bool Exists(T*) = delete;

}  // namespace engine
