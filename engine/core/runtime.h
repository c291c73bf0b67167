#pragma once
// The runtime: owns every object and scene, runs the frame, and hosts the systems of the
// other modules (input, physics, tweens, rendering) at their places in the frame.
//
// Frame order: systems' FrameStart (input) → fixed steps (FixedUpdate, physics) → Update →
// routines → systems' AfterRoutines (tweens) → LateUpdate → systems' Render → end-of-frame
// routines → deferred destruction.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/scene.h"
#include "engine/routine/routine.h"

namespace engine {

class Behaviour;

/// A module that runs at fixed points of the frame.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FrameStart() {}
  virtual void FixedStep(float /*dt*/) {}
  virtual void AfterRoutines() {}
  virtual void Render() {}
  virtual void FrameEnd() {}
  /// A scene is about to be destroyed (systems drop what they keep for it).
  virtual void SceneUnloading(Scene*) {}
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static double timeAsDouble();
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float dt);
  static float timeScale();
  static void set_timeScale(float s);
  static float maximumDeltaTime();
  static uint64_t frameCount();
  static float realtimeSinceStartup() { return unscaledTime(); }
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  /// Runs one frame of `unscaledDt` seconds.
  void Step(float unscaledDt);
  /// Runs frames of `dt` until `seconds` of unscaled time have passed.
  void Run(float seconds, float dt = 1.0f / 60.0f);

  void AddSystem(EngineSystem* s);
  void RemoveSystem(EngineSystem* s);

  // Application state.
  bool isQuitting() const { return quitting_; }
  /// Calls OnApplicationQuit on every behaviour and marks the runtime quitting.
  void Quit();
  void SetPaused(bool paused);
  void SetFocus(bool focused);

  // Objects.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr, Scene* scene = nullptr);
  void DestroyImmediate(Object* obj);
  /// Objects of a type across loaded scenes (active only unless includeInactive).
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    auto visit = [&](const Scene* s) {
      for (GameObject* root : s->GetRootGameObjects())
        if (root->alive_ && !root->IsDestroyRequested()) root->CollectInChildren(out, includeInactive);
    };
    for (auto* s : sceneOrder_) visit(s);
    if (dontDestroy_) visit(dontDestroy_);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  size_t ObjectCount() const { return objects_.size(); }
  /// Objects (game objects and components) made and removed since this runtime began. Compared
  /// across a frame, they tell whether it made or freed any (a spawn, an instantiation, a destroy).
  long ObjectsMade() const { return objectsMade_; }
  long ObjectsRemoved() const { return objectsRemoved_; }

  /// Defers lifecycle calls while a tree is being built (content loading, Instantiate).
  void BeginBuild() { ++buildDepth_; }
  bool building() const { return buildDepth_ > 0; }
  void EndBuild(GameObject* root);
  /// Another root whose lifecycle calls run at the next outermost EndBuild.
  void QueueAwake(GameObject* root) {
    if (root) pendingAwake_.push_back(root->GetHandle());
  }
  /// A component was added during a build to an object that may lie outside the built tree.
  void QueueAttached(GameObject* go) {
    if (pendingAttached_.empty() || !(pendingAttached_.back() == go->GetHandle()))
      pendingAttached_.push_back(go->GetHandle());
  }

  // Routines.
  RoutineHandle StartRoutine(Behaviour* host, Routine r);
  void StopRoutine(RoutineHandle h);
  void StopAllRoutines(Behaviour* host);
  bool IsRoutineRunning(RoutineHandle h) const;
  int RoutineCount() const;

  // Internals used by the core types.
  void Register(Object* o);
  void Unregister(Object* o);
  Object* Resolve(Handle h) const;
  void RequestDestroy(Object* o, float delay);
  void OnBehaviourAwake(Behaviour* b);
  void OnBehaviourGone(Behaviour* b);
  void AddRoot(GameObject* go, Scene* scene);
  void RemoveRoot(GameObject* go);

  // Scenes.
  Scene* activeScene() const { return activeScene_; }
  void SetActiveSceneInternal(Scene* s) { activeScene_ = s; }
  std::vector<Scene*>& scenes() { return sceneOrder_; }
  Scene* CreateScene(const std::string& name, int buildIndex);
  Scene* DontDestroyScene();
  void DestroyScene(Scene* s);

  struct PendingSceneOp;
  std::vector<std::unique_ptr<PendingSceneOp>> pendingSceneOps;
  std::vector<std::string> buildScenes;
  SceneLoader loader;
  Event<Scene*, LoadSceneMode> sceneLoadedEvent;
  Event<Scene*> sceneUnloadedEvent;
  std::unordered_map<const Prefab*, std::vector<Ref<GameObject>>> pool;

  // Time state.
  float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1.0f;
  float maximumDeltaTime = 1.0f / 3.0f;
  double time = 0, unscaledTime = 0, fixedAccumulator = 0;
  uint64_t frameCount = 0;
  bool inFixedStep = false;

 private:
  friend class GameObject;
  void ProcessSceneOps();
  void RunFixedSteps();
  /// The behaviour callbacks the frame runs, in the order of the frame.
  enum class UpdatePass { Update, LateUpdate, FixedUpdate };
  void RunUpdates(UpdatePass pass);
  void ResumeRoutines(bool endOfFrame);
  void FlushDestroys();
  void DestroyNow(Object* o);
  void DestroyGameObjectTree(GameObject* go);
  void DestroyRoots(Scene* s);
  void DestroyComponent(Component* c);

  std::vector<ObjectSlot> slots_;
  /// Shows this runtime's table to Object::Resolve when it is the current one.
  void PublishSlots() const;
  std::vector<uint32_t> freeSlots_;
  long objectsMade_ = 0, objectsRemoved_ = 0;
  /// Where this runtime's slot generations start: each runtime starts in a range of its own,
  /// so a handle kept from an earlier runtime never names an object of this one.
  uint32_t firstGeneration_ = 1;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  bool behavioursDirty_ = false;
  /// Each pass's behaviours, in the order they woke: the ones found to have no such callback
  /// of their own leave the list once started, so a pass walks only what it calls.
  struct PassList {
    std::vector<Behaviour*> list;
    bool dirty = false;
  };
  PassList passes_[3];
  std::vector<EngineSystem*> systems_;

  std::vector<std::unique_ptr<Scene>> ownedScenes_;
  std::vector<Scene*> sceneOrder_;
  Scene* activeScene_ = nullptr;
  Scene* dontDestroy_ = nullptr;
  int nextSceneHandle_ = 1;

  struct DelayedDestroy {
    Handle h;
    double at;
  };
  std::vector<Handle> destroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Handle> pendingAwake_;    ///< roots whose trees awake at the outermost EndBuild
  std::vector<Handle> pendingAttached_;  ///< objects given components during a build (no descent)
  int buildDepth_ = 0;

  struct RoutineRecord {
    std::coroutine_handle<detail::RoutinePromise> h;
    Behaviour* host = nullptr;
    Handle hostHandle;
    uint32_t id = 0;
    bool stopped = false;
    bool running = false;
  };
  std::vector<std::unique_ptr<RoutineRecord>> routines_;
  void ResumeRecord(RoutineRecord* r);
  void FinishRecord(RoutineRecord* r);
  void MarkStopped(RoutineRecord* r);
  RoutineRecord* FindRecord(uint32_t id) const;
  uint32_t nextRoutineId_ = 1;
  bool routineIdsWrapped_ = false;  ///< ids no longer rise along the list: look them up one by one
  RoutineRecord* currentRoutine_ = nullptr;
  bool inEndOfFramePass_ = false;
  friend struct detail::RoutinePromise;

  bool quitting_ = false;
  Runtime* previous_ = nullptr;
};

/// Shorthand for Runtime::Current()->FindObjectsOfType<T>().
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Runtime::Current()->FindObjectsOfType<T>(includeInactive);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Runtime::Current()->FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
