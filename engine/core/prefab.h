#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

/// A template that makes object trees. Content templates implement it; tests may too.
class Prefab {
 public:
  virtual ~Prefab() = default;
  /// Builds the tree inactive-free but without lifecycle calls; Runtime::Instantiate runs them.
  virtual GameObject* Build(Transform* parent) const = 0;
  const std::string& id() const { return id_; }

 protected:
  std::string id_;
};

/// Makes an object from a template and runs its lifecycle (Awake, OnEnable) when active.
GameObject* Instantiate(const Prefab* prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

/// Component convenience: Instantiate and return the first T of the new object.
template <class T>
T* InstantiateAs(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
  GameObject* go = Instantiate(prefab, position, rotation, parent);
  return go ? go->GetComponent<T>() : nullptr;
}

/// The object pool: reuses objects by template.
class Pool {
 public:
  static GameObject* Spawn(const Prefab* prefab, Vector3 position, Quaternion rotation, bool isActive = true);
  static GameObject* Spawn(const Prefab* prefab, bool isActive = true);
  /// Deactivates the object and keeps it for later Spawn calls with its template.
  static void Despawn(GameObject* go);
  /// Objects kept, ready for reuse, for one template.
  static int CountAvailable(const Prefab* prefab);
  static void Clear();
};

}  // namespace engine
