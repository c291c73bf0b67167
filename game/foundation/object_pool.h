#pragma once
// The game's pool calls: thin wrappers over engine::Pool, plus component-typed forms.
#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/math/math.h"

namespace game {

class ObjectPool {
 public:
  /// An object made from `prefab` (a pooled one when available) at `position`/`rotation`.
  static engine::GameObject* Spawn(const engine::Prefab* prefab, engine::Vector3 position,
                                   engine::Quaternion rotation, bool isActive = true);
  /// An object made from `prefab` (a pooled one when available), left where it was.
  static engine::GameObject* Spawn(const engine::Prefab* prefab, bool isActive = true);
  /// Deactivates the object and keeps it for later Spawn calls with its template.
  static void Despawn(engine::GameObject* object);
  /// Despawns the component's object; nullptr is ignored.
  static void Despawn(engine::Component* component);

  /// Spawn, then the first T of the new object (nullptr when it has none).
  template <class T>
  static T* Spawn(const engine::Prefab* prefab, engine::Vector3 position, engine::Quaternion rotation,
                  bool isActive = true) {
    engine::GameObject* go = Spawn(prefab, position, rotation, isActive);
    return go ? go->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Spawn(const engine::Prefab* prefab, bool isActive = true) {
    engine::GameObject* go = Spawn(prefab, isActive);
    return go ? go->GetComponent<T>() : nullptr;
  }
};

}  // namespace game
