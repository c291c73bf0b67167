// Scenes: creating and destroying them, the queued loads and unloads, and the scene manager.
#include "engine/core/runtime.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_ops.h"

namespace engine {

// Only builds the record and appends it to the load order. isLoaded stays false, so the caller
// sets it once the scene is filled. The raw pointer stays valid as ownedScenes_ grows, because the
// vector moves unique_ptrs and not the scenes.
Scene* Runtime::CreateScene(const std::string& name, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->name = name;
  s->buildIndex = buildIndex;
  s->handle = nextSceneHandle_++;
  Scene* raw = s.get();
  ownedScenes_.push_back(std::move(s));
  sceneOrder_.push_back(raw);
  return raw;
}

// Made on first use and kept out of sceneOrder_, so sceneCount, GetSceneAt and the loop that a
// Single load uses to destroy old scenes pass over it. Code that must reach its objects visits it
// separately, as FindObjectsOfType does.
Scene* Runtime::DontDestroyScene() {
  if (!dontDestroy_) {
    auto s = std::make_unique<Scene>();
    s->name = "DontDestroyOnLoad";
    s->handle = nextSceneHandle_++;
    s->isLoaded = true;
    dontDestroy_ = s.get();
    ownedScenes_.push_back(std::move(s));
  }
  return dontDestroy_;
}

void Runtime::DestroyScene(Scene* s) {
  // The unloading_ flag stops a second entry when a callback run by this teardown asks to destroy
  // the same scene again.
  if (!s || s->unloading_) return;
  s->unloading_ = true;
  // Systems hear of it while the roots still exist, so they can let go of what they hold. The
  // index loop stays valid if a system is added during a call.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloading(s);
  DestroyRoots(s);
  s->isLoaded = false;
  sceneOrder_.erase(std::remove(sceneOrder_.begin(), sceneOrder_.end(), s), sceneOrder_.end());
  if (activeScene_ == s) activeScene_ = sceneOrder_.empty() ? nullptr : sceneOrder_.front();
  // Listeners run after the scene has left sceneOrder_ but before its owner is erased below, so
  // they can still read its name and handle. The pointer dangles once this method returns.
  sceneUnloadedEvent.Invoke(s);
  for (auto it = ownedScenes_.begin(); it != ownedScenes_.end(); ++it)
    if (it->get() == s) {
      ownedScenes_.erase(it);
      break;
    }
}

// Shared by LoadScene and the queued loads. A bad index returns before anything is touched, so a
// failed Single request leaves the current scenes in place.
static Scene* LoadNow(Runtime* rt, int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(rt->buildScenes.size())) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
    return nullptr;
  }
  const std::string path = rt->buildScenes[static_cast<size_t>(buildIndex)];  // a copy: the loader may change the list
  std::string name = path;
  // The folder is cut before the extension, so a dot in a folder name does no harm:
  // "Levels.v2/Cave.scene" becomes "Cave.scene" and then "Cave".
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  Scene* s = rt->CreateScene(name, buildIndex);
  s->path = path;
  if (mode == LoadSceneMode::Single) {
    // The new scene is active before the old ones go, so anything their OnDestroy calls make
    // has a scene to live in.
    rt->SetActiveSceneInternal(s);
    // Walks a copy, because DestroyScene erases from the list being read.
    for (Scene* old : std::vector<Scene*>(rt->scenes()))
      if (old != s) rt->DestroyScene(old);
  }
  if (!rt->activeScene()) rt->SetActiveSceneInternal(s);
  // An additive load hands the active role back to this scene afterwards. After a Single load, or
  // when nothing was active, it is already the new scene.
  Scene* previousActive = rt->activeScene();
  // Objects made while loading belong to the new scene, and get Awake/OnEnable once the whole
  // scene is built, so they see each other's fields set.
  rt->SetActiveSceneInternal(s);
  rt->BeginBuild();
  bool ok = rt->loader ? rt->loader(*s) : true;
  // Queuing stores handles only; the lifecycle calls wait for EndBuild. If this load runs inside
  // another build, they wait for that outer one to end.
  for (GameObject* root : std::vector<GameObject*>(s->GetRootGameObjects())) rt->QueueAwake(root);
  rt->EndBuild(nullptr);
  rt->SetActiveSceneInternal(previousActive);
  if (!ok) Log::Error("Scene " + path + " failed to load");
  s->isLoaded = true;
  rt->sceneLoadedEvent.Invoke(s, mode);
  return s;
}

// Runs the operations requested in an earlier frame: one queued at frameCount 10 waits until the
// count is 11.
void Runtime::ProcessSceneOps() {
  if (pendingSceneOps.empty()) return;
  // Due operations are moved out first, since scene callbacks and completed handlers may queue
  // more and would otherwise change the vector during the loop.
  std::vector<std::unique_ptr<PendingSceneOp>> ready;
  for (auto it = pendingSceneOps.begin(); it != pendingSceneOps.end();) {
    if ((*it)->requestedFrame < frameCount) {
      ready.push_back(std::move(*it));
      it = pendingSceneOps.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& op : ready) {
    if (op->load) {
      LoadNow(this, op->buildIndex, op->mode);
    } else {
      // By handle: the scene may be gone already, and a new one may sit at its address.
      auto it = std::find_if(sceneOrder_.begin(), sceneOrder_.end(),
                             [&](const Scene* s) { return s->handle == op->targetHandle; });
      if (it != sceneOrder_.end()) {
        if (sceneOrder_.size() == 1)
          Log::Warning("UnloadSceneAsync: unloading the last loaded scene '" + (*it)->name + "' is not supported");
        else
          DestroyScene(*it);
      }
    }
    // Done means handled, not succeeded: a bad build index or a refused unload also ends here, so
    // callers should check the scene list for the outcome.
    op->op->progress = 1.0f;
    op->op->isDone = true;
    op->op->completed.Invoke();
  }
}

// ---- SceneManager ----

void SceneManager::SetBuildScenes(std::vector<std::string> paths) { Runtime::Current()->buildScenes = std::move(paths); }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Runtime::Current()->buildScenes.size()); }
// Returns a reference, so an index out of range needs the static string to refer to. A reference
// into the list must not be kept across SetBuildScenes.
const std::string& SceneManager::GetBuildScenePath(int i) {
  static const std::string empty;
  auto& b = Runtime::Current()->buildScenes;
  return i >= 0 && i < static_cast<int>(b.size()) ? b[static_cast<size_t>(i)] : empty;
}
void SceneManager::SetLoader(SceneLoader loader) { Runtime::Current()->loader = std::move(loader); }

AsyncOperationPtr SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  auto* rt = Runtime::Current();
  auto op = std::make_unique<Runtime::PendingSceneOp>();
  op->load = true;
  op->buildIndex = buildIndex;
  op->mode = mode;
  op->op = std::make_shared<AsyncOperation>();
  op->requestedFrame = rt->frameCount;
  // The result shares ownership with the queued entry, so the caller may drop it and the load
  // still runs.
  AsyncOperationPtr result = op->op;
  rt->pendingSceneOps.push_back(std::move(op));
  return result;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(Scene* scene) {
  auto* rt = Runtime::Current();
  auto op = std::make_unique<Runtime::PendingSceneOp>();
  op->load = false;
  // Handles start at 1, so 0 matches no scene.
  op->targetHandle = scene ? scene->handle : 0;
  op->op = std::make_shared<AsyncOperation>();
  op->requestedFrame = rt->frameCount;
  AsyncOperationPtr result = op->op;
  // Nothing is queued for a null scene; the caller gets an operation already marked done.
  if (!scene) {
    Log::Warning("UnloadSceneAsync: no such scene");
    result->isDone = true;
    return result;
  }
  rt->pendingSceneOps.push_back(std::move(op));
  return result;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(int buildIndex) { return UnloadSceneAsync(GetSceneByBuildIndex(buildIndex)); }

// Loads inside the call. In Single mode the old Scene pointers are dead when it returns.
Scene* SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) { return LoadNow(Runtime::Current(), buildIndex, mode); }

int SceneManager::sceneCount() { return static_cast<int>(Runtime::Current()->scenes().size()); }
Scene* SceneManager::GetSceneAt(int i) {
  auto& s = Runtime::Current()->scenes();
  return i >= 0 && i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : nullptr;
}
// The same build index can be loaded more than once additively; the earliest one still loaded is
// returned.
Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) {
  for (Scene* s : Runtime::Current()->scenes())
    if (s->buildIndex == buildIndex) return s;
  return nullptr;
}
Scene* SceneManager::GetActiveScene() { return Runtime::Current()->activeScene(); }
void SceneManager::SetActiveScene(Scene* s) { Runtime::Current()->SetActiveSceneInternal(s); }
// Scenes list only root objects, so a child is refused: it goes where its root goes.
void SceneManager::MoveGameObjectToScene(GameObject* go, Scene* s) {
  if (!go || !s || go->transform()->parent()) {
    Log::Warning("MoveGameObjectToScene needs a root object and a scene");
    return;
  }
  auto* rt = Runtime::Current();
  rt->RemoveRoot(go);
  rt->AddRoot(go, s);
}
void SceneManager::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // Climbs to the root first, so calling this on a child keeps the whole tree alive.
  GameObject* root = go->transform()->root()->gameObject();
  MoveGameObjectToScene(root, Runtime::Current()->DontDestroyScene());
}
// No loader runs, so the scene is marked loaded here. It does not become active and sceneLoaded is
// not raised.
Scene* SceneManager::CreateScene(const std::string& name) {
  Scene* s = Runtime::Current()->CreateScene(name, -1);
  s->isLoaded = true;
  return s;
}
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return Runtime::Current()->sceneLoadedEvent; }
Event<Scene*>& SceneManager::sceneUnloaded() { return Runtime::Current()->sceneUnloadedEvent; }

// For "House/Door/Lock" the root "House" is matched here and "Door/Lock" goes to Transform::Find.
// The first root with a matching name decides the result; later roots of that name are not tried.
GameObject* Scene::Find(const std::string& path) const {
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : roots_)
    if (r->name == first) {
      if (slash == std::string::npos) return r;
      Transform* t = r->transform()->Find(std::string_view(path).substr(slash + 1));
      return t ? t->gameObject() : nullptr;
    }
  return nullptr;
}

}  // namespace engine
