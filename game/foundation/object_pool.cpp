/*
 * Forwards spawning and despawning to engine::Pool; the component-typed Spawn templates get their
 * object through these overloads.
 */
#include "game/foundation/object_pool.h"

namespace game {

engine::GameObject* ObjectPool::Spawn(const engine::Prefab* prefab, engine::Vector3 position,
                                      engine::Quaternion rotation, bool isActive) {
  return engine::Pool::Spawn(prefab, position, rotation, isActive);
}

engine::GameObject* ObjectPool::Spawn(const engine::Prefab* prefab, bool isActive) {
  return engine::Pool::Spawn(prefab, isActive);
}

void ObjectPool::Despawn(engine::GameObject* object) { engine::Pool::Despawn(object); }

void ObjectPool::Despawn(engine::Component* component) {
  // The pool works on whole objects, so the other components on the same object go with it.
  if (component) engine::Pool::Despawn(component->gameObject());
}

}  // namespace game
