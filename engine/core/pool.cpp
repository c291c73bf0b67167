// Instantiating templates, and the pool of objects kept for reuse.
#include "engine/core/runtime.h"

#include "engine/core/log.h"

namespace engine {

GameObject* Instantiate(const Prefab* prefab, Transform* parent) {
  if (!prefab) {
    Log::Error("Instantiate: the template is missing");
    return nullptr;
  }
  auto* rt = Runtime::Current();
  rt->BeginBuild();
  GameObject* go = prefab->Build(parent);
  if (go) go->sourcePrefab = prefab;
  rt->EndBuild(go);
  return go;
}

GameObject* Instantiate(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!prefab) {
    Log::Error("Instantiate: the template is missing");
    return nullptr;
  }
  auto* rt = Runtime::Current();
  rt->BeginBuild();
  GameObject* go = prefab->Build(parent);
  if (go) {
    go->sourcePrefab = prefab;
    go->transform()->SetPositionAndRotation(position, rotation);
  }
  rt->EndBuild(go);
  return go;
}

constexpr size_t MAX_ROOM_MADE = 256;

static GameObject* TakePooled(const Prefab* prefab) {
  auto& list = Runtime::Current()->pool[prefab];
  while (!list.empty()) {
    GameObject* go = list.back().Get();
    list.pop_back();
    if (go && !go->IsDestroyRequested()) return go;
  }
  // None to reuse: one more object of this template is about to be built. Room for it to come
  // back is made now, as the build allocates anyway, so that its return (an arrow or a splash
  // put away in play) allocates nothing. Bounded, for objects built and destroyed, never returned.
  if (list.capacity() < MAX_ROOM_MADE) list.reserve(list.capacity() + 1);
  return nullptr;
}

GameObject* Pool::Spawn(const Prefab* prefab, Vector3 position, Quaternion rotation, bool isActive) {
  if (GameObject* go = TakePooled(prefab)) {
    go->transform()->SetPositionAndRotation(position, rotation);
    go->SetActive(isActive);
    return go;
  }
  auto* rt = Runtime::Current();
  rt->BeginBuild();
  GameObject* go = prefab ? prefab->Build(nullptr) : nullptr;
  if (go) {
    go->sourcePrefab = prefab;
    go->transform()->SetPositionAndRotation(position, rotation);
    go->SetActive(isActive);
  }
  rt->EndBuild(go);
  if (!go) Log::Error("Pool.Spawn: the template is missing");
  return go;
}

GameObject* Pool::Spawn(const Prefab* prefab, bool isActive) {
  if (GameObject* go = TakePooled(prefab)) {
    go->SetActive(isActive);
    return go;
  }
  auto* rt = Runtime::Current();
  rt->BeginBuild();
  GameObject* go = prefab ? prefab->Build(nullptr) : nullptr;
  if (go) {
    go->sourcePrefab = prefab;
    go->SetActive(isActive);
  }
  rt->EndBuild(go);
  if (!go) Log::Error("Pool.Spawn: the template is missing");
  return go;
}

void Pool::Despawn(GameObject* go) {
  if (!go) return;
  if (!go->sourcePrefab) {
    Log::Warning("Pool.Despawn: '" + go->name + "' was not made from a template; destroying it");
    Object::Destroy(go);
    return;
  }
  go->SetActive(false);
  auto& list = Runtime::Current()->pool[go->sourcePrefab];
  for (auto& r : list)
    if (r.Get() == go) return;
  list.emplace_back(go);
}

int Pool::CountAvailable(const Prefab* prefab) {
  auto& list = Runtime::Current()->pool[prefab];
  int n = 0;
  for (auto& r : list) n += r.Get() != nullptr && !r->IsDestroyRequested();  // as Spawn would skip them
  return n;
}

void Pool::Clear() { Runtime::Current()->pool.clear(); }

}  // namespace engine
