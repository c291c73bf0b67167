#pragma once
// Scene singleton: a behaviour of which at most one instance may exist.
//
//   class SoundManager : public Singleton<SoundManager> {
//    protected:
//     void OnAwake() override { if (isDestroy) return; ... }
//   };
//   SoundManager::Instance()->Play(...);
//
// A type may declare `static constexpr SingletonAttribute singletonAttribute{"Template", true};`
// to have a template created when no instance exists and/or to keep the instance across
// scene changes.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace game {

/// Optional descriptor of a singleton type.
struct SingletonAttribute {
  const char* Name = "";       ///< template to create when no instance exists ("" = none)
  bool IsDontDestroy = false;  ///< the instance survives scene changes

  /// Finds a template by name (set by whoever owns content); nullptr when unset or unknown.
  static inline std::function<const engine::Prefab*(const std::string&)> templateLookup;
};

namespace singleton_detail {
/// The unqualified C++ name of a type ("game::SoundManager" → "SoundManager").
std::string TypeName(const std::type_info& type);
/// True when the object or one of its parents was asked to be destroyed.
bool IsDying(const engine::Component* c);
/// Destroys `duplicate`: its whole object, unless `keep` lives on that object or below it,
/// in which case only the component goes.
void DestroyDuplicate(engine::Component* duplicate, const engine::Component* keep);
void LogMissingTemplate(const std::string& type, const std::string& name);
}  // namespace singleton_detail

template <class T>
class Singleton : public engine::Behaviour {
 public:
  /// The instance: resolved once by searching the live objects of type T (the first found is
  /// kept, the others destroyed). With none found and no descriptor template, nullptr, and
  /// the next read searches again.
  static T* Instance();
  /// Stores the value; Instantiated() becomes whether it is not nullptr.
  static void SetInstance(T* value);
  /// True while a resolved instance is stored and alive.
  static bool Instantiated() { return instantiated && Stored() != nullptr; }

  /// Start-up hook for callers; empty by default.
  virtual void Init() {}

  bool isDestroy = false;  ///< true on a duplicate that destroyed itself

  /// Duplicate check; concrete types put their start-up code in OnAwake.
  void Awake() final;
  /// Forgets the instance when it is this one. Overrides must call Singleton<T>::OnDestroy().
  void OnDestroy() override;

 protected:
  /// Runs after the duplicate check; must look at isDestroy first.
  virtual void OnAwake() {}

 private:
  static std::vector<T*> FindLive();
  static T* Stored();
  static void Store(T* value);
  static constexpr SingletonAttribute Attribute() {
    if constexpr (requires { T::singletonAttribute; })
      return T::singletonAttribute;
    else
      return {};
  }

  static inline engine::Ref<T> instance;
  static inline bool instantiated = false;
  // A stored handle is only meaningful inside the runtime it came from (tests make many).
  static inline engine::Runtime* instanceRuntime = nullptr;

  bool singletonAwake_ = false;
};

template <class T>
std::vector<T*> Singleton<T>::FindLive() {
  std::vector<T*> out;
  if (!engine::Runtime::Current()) return out;
  for (T* t : engine::FindObjectsOfType<T>())
    if (!singleton_detail::IsDying(t)) out.push_back(t);
  return out;
}

template <class T>
T* Singleton<T>::Stored() {
  return instanceRuntime == engine::Runtime::Current() ? instance.Get() : nullptr;
}

template <class T>
void Singleton<T>::Store(T* value) {
  instance = engine::Ref<T>(value);
  instanceRuntime = engine::Runtime::Current();
  instantiated = value != nullptr;
}

template <class T>
T* Singleton<T>::Instance() {
  if (instantiated) {
    if (T* t = Stored()) return t;
    instantiated = false;  // destroyed without OnDestroy reaching us, or another runtime
  }
  constexpr SingletonAttribute attr = Attribute();
  std::vector<T*> live = FindLive();
  if (!live.empty()) {
    T* first = live.front();
    for (size_t i = 1; i < live.size(); ++i) singleton_detail::DestroyDuplicate(live[i], first);
    Store(first);
    if (attr.IsDontDestroy) engine::SceneManager::DontDestroyOnLoad(first->gameObject());
    return first;
  }
  if (attr.Name && attr.Name[0] != '\0') {
    const std::string type = singleton_detail::TypeName(typeid(T));
    const engine::Prefab* prefab =
        SingletonAttribute::templateLookup ? SingletonAttribute::templateLookup(attr.Name) : nullptr;
    engine::GameObject* go = prefab ? engine::Instantiate(prefab) : nullptr;
    T* made = go ? go->GetComponent<T>() : nullptr;
    if (!made) {
      if (go) engine::Object::Destroy(go);
      singleton_detail::LogMissingTemplate(type, attr.Name);
      return nullptr;
    }
    go->name = type;
    Store(made);
    if (attr.IsDontDestroy) engine::SceneManager::DontDestroyOnLoad(go);
    return made;
  }
  return nullptr;
}

template <class T>
void Singleton<T>::SetInstance(T* value) {
  Store(value);
}

template <class T>
void Singleton<T>::Awake() {
  isDestroy = false;
  // Only another instance that already passed this check counts: when a scene brings two
  // at once, the first to wake is kept instead of both destroying themselves.
  T* keep = nullptr;
  for (T* other : FindLive())
    if (other != this && other->singletonAwake_) {
      keep = other;
      break;
    }
  if (keep) {
    isDestroy = true;
    // The engine the game was made for destroys the duplicate's whole object.
    singleton_detail::DestroyDuplicate(this, keep);
  } else {
    singletonAwake_ = true;
  }
  OnAwake();
}

template <class T>
void Singleton<T>::OnDestroy() {
  if (instantiated && instanceRuntime == engine::Runtime::Current() && instance.Get() == this) {
    instantiated = false;
    instance.Reset();
  }
}

}  // namespace game
