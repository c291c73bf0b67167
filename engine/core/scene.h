#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class GameObject;

/// A loaded scene: its build index and its root objects in order.
class Scene {
 public:
  int buildIndex = -1;  ///< -1 for scenes made at run time (the keep-alive scene)
  std::string name;
  std::string path;
  bool isLoaded = false;
  int handle = 0;

  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  /// Root object by name, or a '/' path through children.
  GameObject* Find(const std::string& path) const;

 private:
  friend class Runtime;
  friend class GameObject;
  friend class Transform;
  std::vector<GameObject*> roots_;
  bool unloading_ = false;
};

enum class LoadSceneMode { Single, Additive };

class AsyncOperation {
 public:
  bool isDone = false;
  float progress = 0.0f;
  Event<> completed;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

/// Fills a freshly created scene for a build index; answers false (with a log line) on failure.
using SceneLoader = std::function<bool(Scene& scene)>;

/// Scenes by build index, loaded and unloaded a frame after the request, as a real engine
/// streams them in.
class SceneManager {
 public:
  static void SetBuildScenes(std::vector<std::string> paths);
  static int sceneCountInBuildSettings();
  static const std::string& GetBuildScenePath(int buildIndex);
  static void SetLoader(SceneLoader loader);

  static AsyncOperationPtr LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperationPtr UnloadSceneAsync(int buildIndex);
  static AsyncOperationPtr UnloadSceneAsync(Scene* scene);
  /// Loads at once (tests, the first scene).
  static Scene* LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

  static int sceneCount();
  static Scene* GetSceneAt(int i);
  static Scene* GetSceneByBuildIndex(int buildIndex);
  static Scene* GetActiveScene();
  static void SetActiveScene(Scene* s);
  static void MoveGameObjectToScene(GameObject* go, Scene* s);
  static void DontDestroyOnLoad(GameObject* go);
  /// Creates an empty scene at run time.
  static Scene* CreateScene(const std::string& name);

  static Event<Scene*, LoadSceneMode>& sceneLoaded();
  static Event<Scene*>& sceneUnloaded();
};

}  // namespace engine
