#pragma once
// Components and behaviours: the pieces of behaviour attached to a GameObject.
//
// Lifecycle, as game code expects it:
// - Awake once, when the object is first active in the hierarchy (also for a disabled behaviour).
// - OnEnable each time the behaviour becomes enabled while its object is active in the hierarchy.
// - Start once, before the first Update, when enabled.
// - Update / LateUpdate / FixedUpdate while enabled and active in the hierarchy.
// - OnDisable when it stops being enabled-and-active; OnDestroy once, when destroyed after Awake.
#include <string>

#include "engine/core/object.h"
#include "engine/routine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct ControllerColliderHit;
class RoutineScheduler;

class Component : public Object {
 public:
  ~Component() override;
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  std::string ToString() const override;
  /// Registered type name (content), or the C++ type's name.
  virtual const char* TypeName() const;
  void SetContentTypeName(const char* n) { contentTypeName_ = n; }

 protected:
  friend class GameObject;
  friend class Runtime;
  virtual void InternalAwake() {}
  virtual void InternalEnable() {}
  virtual void InternalDisable() {}
  virtual void InternalDestroy() {}
  /// Called when the owning object's own or inherited activity changes.
  bool IsLifecycleActive() const;

  GameObject* gameObject_ = nullptr;
  bool awoken_ = false;
  bool destroying_ = false;  ///< its OnDisable/OnDestroy are running or have run
  const char* contentTypeName_ = nullptr;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  bool isActiveAndEnabled() const;

  // Lifecycle calls; the base versions do nothing.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base passes note that this type has none of its own, so the frame skips them after.
  virtual void Update() { basePasses_ |= 1u << 0; }
  virtual void LateUpdate() { basePasses_ |= 1u << 1; }
  virtual void FixedUpdate() { basePasses_ |= 1u << 2; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}
  // Physics calls (from engine/physics).
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit&) {}

  /// Starts a routine hosted by this behaviour; it runs at once up to its first wait.
  RoutineHandle StartRoutine(Routine r);
  void StopRoutine(RoutineHandle h);
  /// Stops every routine this behaviour hosts.
  void StopAllRoutines();

 protected:
  void InternalAwake() override;
  void InternalEnable() override;
  void InternalDisable() override;
  void InternalDestroy() override;

 private:
  friend class Runtime;
  bool enabled_ = true;
  bool started_ = false;
  bool onEnableCalled_ = false;
  int updateSlot_ = -1;
  int passSlots_[3] = {-1, -1, -1};  ///< place in each pass's list (Update, LateUpdate, FixedUpdate)
  int liveRoutines_ = 0;    ///< routines it hosts that are neither done nor stopped
  uint8_t basePasses_ = 0;  ///< bit per pass (Update, LateUpdate, FixedUpdate) not overridden
};

}  // namespace engine
