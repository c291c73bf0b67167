#pragma once
// Base of everything that lives in a scene, and the weak handles that game code keeps.
//
// Every object gets a slot in one table; a handle is the slot index plus the slot's
// generation at creation. A handle to a destroyed object reads as empty, so code may keep
// handles to things that another system destroys.
#include <cstdint>
#include <string>

namespace engine {

struct Handle {
  uint32_t index = 0;       ///< slot in the object table; 0 is never used
  uint32_t generation = 0;  ///< slot generation when the handle was taken
  bool operator==(const Handle&) const = default;
  explicit operator bool() const { return index != 0; }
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
  /// Looks a handle up; nullptr when the object is gone.
  static Object* Resolve(Handle h);

  virtual std::string ToString() const;

 protected:
  friend class Runtime;
  bool destroyRequested_ = false;

 private:
  Handle handle_;
};

/// A weak handle: reads as nullptr once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : handle_(p ? static_cast<const Object*>(p)->GetHandle() : Handle{}), ptr_(p) {}
  T* Get() const { return handle_ && Object::Resolve(handle_) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return handle_ == o.handle_; }
  bool operator==(const T* p) const { return Get() == p; }
  Handle GetHandle() const { return handle_; }
  void Reset() { *this = Ref(); }

 private:
  Handle handle_;
  T* ptr_ = nullptr;
};

/// "Exists" test in the engine's sense: not null and not yet destroyed.
template <class T>
bool Exists(const T* p) {
  return p != nullptr && Object::Resolve(static_cast<const Object*>(p)->GetHandle()) != nullptr;
}

}  // namespace engine
