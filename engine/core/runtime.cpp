#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/log.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
}

struct Runtime::PendingSceneOp {
  bool load = true;
  int buildIndex = -1;
  LoadSceneMode mode = LoadSceneMode::Additive;
  int targetHandle = 0;
  AsyncOperationPtr op;
  uint64_t requestedFrame = 0;
};

Runtime::Runtime() {
  previous_ = g_current;
  g_current = this;
  slots_.resize(1);  // slot 0 is never handed out
  Scene* s = CreateScene("Untitled", -1);
  s->isLoaded = true;
  activeScene_ = s;
}

Runtime::~Runtime() {
  // Tear down every object with its lifecycle, roots of every scene in order.
  quitting_ = true;
  auto tear = [&](Scene* s) { DestroyRoots(s); };
  for (auto* s : std::vector<Scene*>(sceneOrder_)) tear(s);
  if (dontDestroy_) tear(dontDestroy_);
  for (auto& r : routines_)
    if (r->h) r->h.destroy();
  routines_.clear();
  objects_.clear();
  g_current = previous_;
}

Runtime* Runtime::Current() { return g_current; }

// ---- object table ----

void Runtime::Register(Object* o) {
  uint32_t idx;
  if (!freeSlots_.empty()) {
    idx = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    idx = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[idx].ptr = o;
  o->handle_ = {idx, slots_[idx].generation};
}

void Runtime::Unregister(Object* o) {
  Handle h = o->handle_;
  if (h.index == 0 || h.index >= slots_.size() || slots_[h.index].ptr != o) return;
  slots_[h.index].ptr = nullptr;
  ++slots_[h.index].generation;
  freeSlots_.push_back(h.index);
}

Object* Runtime::Resolve(Handle h) const {
  if (h.index == 0 || h.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[h.index];
  return s.generation == h.generation ? s.ptr : nullptr;
}

// ---- systems and app state ----

void Runtime::AddSystem(EngineSystem* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}
void Runtime::RemoveSystem(EngineSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

void Runtime::Quit() {
  if (quitting_) return;
  quitting_ = true;
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]) b->OnApplicationQuit();
}

void Runtime::SetPaused(bool paused) {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]) b->OnApplicationPause(paused);
}

void Runtime::SetFocus(bool focused) {
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (Behaviour* b = behaviours_[i]) b->OnApplicationFocus(focused);
}

// ---- objects ----

GameObject* Runtime::CreateGameObject(std::string name, Transform* parent, Scene* scene) {
  auto go = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = go.get();
  objects_.push_back(std::move(go));
  raw->alive_ = true;
  if (parent) {
    raw->transform_->parent_ = parent;
    parent->children_.push_back(raw->transform_);
    Transform::AssignScene(raw, parent->gameObject()->scene());
  } else {
    AddRoot(raw, scene ? scene : activeScene_);
  }
  raw->RefreshActiveInHierarchy();
  return raw;
}

void Runtime::AddRoot(GameObject* go, Scene* scene) {
  if (!go) return;
  if (!scene) scene = activeScene_;
  Transform::AssignScene(go, scene);
  if (scene && std::find(scene->roots_.begin(), scene->roots_.end(), go) == scene->roots_.end())
    scene->roots_.push_back(go);
}

void Runtime::RemoveRoot(GameObject* go) {
  if (Scene* s = go->scene_) s->roots_.erase(std::remove(s->roots_.begin(), s->roots_.end(), go), s->roots_.end());
}

void Runtime::EndBuild(GameObject* root) {
  QueueAwake(root);
  if (--buildDepth_ > 0) return;
  buildDepth_ = 0;
  std::vector<Handle> handles;
  handles.swap(pendingAwake_);
  std::vector<Handle> attached;
  attached.swap(pendingAttached_);
  auto wake = [](GameObject* go) {
    for (size_t i = 0; i < go->components_.size() && go->activeInHierarchy_; ++i) {
      Component* c = go->components_[i].get();
      c->InternalAwake();
      if (go->activeInHierarchy_) c->InternalEnable();
    }
  };
  // Awake and OnEnable, object by object, depth first, for what is active in the hierarchy.
  // Handles, not pointers: anything may have been destroyed during the build or by an Awake.
  std::vector<Handle> stack;
  for (Handle h : handles) {
    stack.push_back(h);
    while (!stack.empty()) {
      auto* go = static_cast<GameObject*>(Resolve(stack.back()));
      stack.pop_back();
      if (!go || !go->alive_ || !go->activeInHierarchy_) continue;
      wake(go);
      const auto& ch = go->transform_->children();
      for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i]->gameObject()->GetHandle());
    }
  }
  // Components added to objects outside the built trees (the calls are idempotent).
  for (Handle h : attached) {
    auto* go = static_cast<GameObject*>(Resolve(h));
    if (go && go->alive_ && go->activeInHierarchy_) wake(go);
  }
}

void Runtime::OnBehaviourAwake(Behaviour* b) {
  if (b->updateSlot_ >= 0) return;
  b->updateSlot_ = static_cast<int>(behaviours_.size());
  behaviours_.push_back(b);
}

void Runtime::OnBehaviourGone(Behaviour* b) {
  if (b->updateSlot_ >= 0 && static_cast<size_t>(b->updateSlot_) < behaviours_.size() &&
      behaviours_[static_cast<size_t>(b->updateSlot_)] == b) {
    behaviours_[static_cast<size_t>(b->updateSlot_)] = nullptr;
    behavioursDirty_ = true;
  }
  b->updateSlot_ = -1;
  StopAllRoutines(b);
}

void Runtime::RequestDestroy(Object* o, float delay) {
  if (!o) return;
  if (delay > 0.0f) {
    delayedDestroys_.push_back({o->GetHandle(), time + delay});
    return;
  }
  if (o->destroyRequested_) return;
  o->destroyRequested_ = true;
  destroyQueue_.push_back(o->GetHandle());
}

void Runtime::DestroyImmediate(Object* o) {
  if (!o) return;
  DestroyNow(o);
}

void Runtime::DestroyNow(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    DestroyGameObjectTree(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    DestroyComponent(c);
  }
}

void Runtime::DestroyComponent(Component* c) {
  GameObject* go = c->gameObject();
  if (!go || c == go->transform_) {
    Log::Error("Destroying a transform is not allowed; destroy its GameObject instead");
    c->destroyRequested_ = false;
    return;
  }
  // Already on its way out (its own OnDestroy, or its object is being destroyed and will take
  // it along): removing it now would free it under the caller.
  if (c->destroying_ || !go->alive_) return;
  c->destroying_ = true;
  if (go->activeInHierarchy_) c->InternalDisable();
  c->InternalDestroy();
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == c) {
      list.erase(it);
      break;
    }
}

void Runtime::DestroyGameObjectTree(GameObject* root) {
  // A dying object is no longer alive_: a nested destroy of any part of the tree (from an
  // OnDisable/OnDestroy) returns here instead of freeing objects the outer call still walks.
  if (!root || !root->alive_) return;
  std::vector<GameObject*> tree;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    tree.push_back(g);
    const auto& ch = g->transform_->children();
    for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i]->gameObject());
  }
  for (GameObject* g : tree) {
    g->destroyRequested_ = true;
    g->alive_ = false;
  }
  // Disable, then destroy calls; the objects stay resolvable while these run.
  for (GameObject* g : tree) {
    if (!g->activeInHierarchy_) continue;
    g->activeInHierarchy_ = false;
    for (size_t i = 0; i < g->components_.size(); ++i) {
      g->components_[i]->destroying_ = true;
      g->components_[i]->InternalDisable();
    }
  }
  for (GameObject* g : tree)
    for (size_t i = 0; i < g->components_.size(); ++i) {
      g->components_[i]->destroying_ = true;
      g->components_[i]->InternalDestroy();
    }
  // Children made under a dying object by those callbacks go with it.
  for (GameObject* g : tree) {
    auto& ch = g->transform_->children_;
    for (size_t i = 0; i < ch.size();) {
      GameObject* c = ch[i]->gameObject();
      if (c->alive_) {
        DestroyGameObjectTree(c);  // detaches c from g
      } else {
        ++i;
      }
    }
  }
  // Detach the root from its parent or scene.
  if (Transform* p = root->transform_->parent_) {
    auto& list = p->children_;
    list.erase(std::remove(list.begin(), list.end(), root->transform_), list.end());
    root->transform_->parent_ = nullptr;
  } else {
    RemoveRoot(root);
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* g = *it;
    for (auto oit = objects_.begin(); oit != objects_.end(); ++oit)
      if (oit->get() == g) {
        std::unique_ptr<GameObject> dying = std::move(*oit);
        *oit = std::move(objects_.back());
        objects_.pop_back();
        dying.reset();
        break;
      }
  }
}

void Runtime::DestroyRoots(Scene* s) {
  while (!s->roots_.empty()) {
    GameObject* g = s->roots_.back();
    if (g->alive_)
      DestroyGameObjectTree(g);  // removes it from the roots
    else
      s->roots_.pop_back();  // already being destroyed by an outer call
  }
}

void Runtime::FlushDestroys() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (delayedDestroys_[i].at <= time) {
      if (Object* o = Resolve(delayedDestroys_[i].h)) RequestDestroy(o, 0);
      delayedDestroys_[i] = delayedDestroys_.back();
      delayedDestroys_.pop_back();
    } else {
      ++i;
    }
  }
  // OnDestroy calls may queue more; drain until empty.
  for (size_t i = 0; i < destroyQueue_.size(); ++i)
    if (Object* o = Resolve(destroyQueue_[i])) DestroyNow(o);
  destroyQueue_.clear();
}

// ---- frame ----

void Runtime::Step(float unscaledDt) {
  if (!std::isfinite(unscaledDt) || unscaledDt < 0) {
    // One bad reading must not poison every clock for the rest of the run.
    Log::Warning("Runtime.Step: frame time " + std::to_string(unscaledDt) + " is not a finite non-negative value; using 0");
    unscaledDt = 0;
  }
  ++frameCount;
  unscaledDeltaTime = unscaledDt;
  deltaTime = std::min(unscaledDt, maximumDeltaTime) * timeScale;
  time += deltaTime;
  unscaledTime += unscaledDt;

  ProcessSceneOps();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameStart();
  RunFixedSteps();
  RunUpdates(0);
  ResumeRoutines(false);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterRoutines();
  RunUpdates(1);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
  ResumeRoutines(true);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameEnd();
  FlushDestroys();
}

void Runtime::Run(float seconds, float dt) {
  double end = unscaledTime + seconds - 1e-9;
  while (unscaledTime < end && !quitting_) Step(dt);
}

void Runtime::RunFixedSteps() {
  fixedAccumulator += deltaTime;
  int steps = 0;
  // deltaTime is already clamped to maximumDeltaTime (times the scale), which is what keeps a
  // long frame from snowballing; every step that clamped time asks for runs. The cap only
  // guards against absurd settings (a tiny fixed step with a huge time scale).
  const double wanted = std::ceil(std::max(1.0f, timeScale) * maximumDeltaTime / fixedDeltaTime) + 1.0;
  const int maxSteps = static_cast<int>(std::min(wanted, 10000.0));
  while (fixedAccumulator + 1e-7 >= fixedDeltaTime && fixedDeltaTime > 0) {
    if (steps >= maxSteps) {
      fixedAccumulator = 0;
      break;
    }
    inFixedStep = true;
    RunUpdates(2);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(fixedDeltaTime);
    inFixedStep = false;
    fixedAccumulator -= fixedDeltaTime;
    ++steps;
  }
}

void Runtime::RunUpdates(int pass) {
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || b->destroyRequested_ || !b->isActiveAndEnabled()) continue;
    if (pass != 1 && !b->started_) {
      b->started_ = true;
      b->Start();
      if (behaviours_[i] != b || !b->isActiveAndEnabled()) continue;
    }
    if (pass == 1 && !b->started_) continue;
    switch (pass) {
      case 0: b->Update(); break;
      case 1: b->LateUpdate(); break;
      default: b->FixedUpdate(); break;
    }
  }
  if (behavioursDirty_) {
    size_t w = 0;
    for (size_t r = 0; r < behaviours_.size(); ++r)
      if (Behaviour* b = behaviours_[r]) {
        b->updateSlot_ = static_cast<int>(w);
        behaviours_[w++] = b;
      }
    behaviours_.resize(w);
    behavioursDirty_ = false;
  }
}

// ---- routines ----

RoutineHandle Runtime::StartRoutine(Behaviour* host, Routine r) {
  auto h = r.Release();
  if (!h) return {};
  if (!host || !host->gameObject() || !host->gameObject()->activeInHierarchy()) {
    Log::Warning("Routine couldn't be started because the game object '" +
                 (host && host->gameObject() ? host->gameObject()->name : std::string("?")) + "' is inactive");
    h.destroy();
    return {};
  }
  auto rec = std::make_unique<RoutineRecord>();
  rec->h = h;
  rec->host = host;
  rec->hostHandle = host->GetHandle();
  rec->id = nextRoutineId_++;
  if (nextRoutineId_ == 0) nextRoutineId_ = 1;
  RoutineRecord* raw = rec.get();
  routines_.push_back(std::move(rec));
  RoutineHandle handle{raw->id};
  ResumeRecord(raw);
  return handle;
}

Runtime::RoutineRecord* Runtime::FindRecord(uint32_t id) const {
  for (auto& r : routines_)
    if (r->id == id && r->h) return r.get();
  return nullptr;
}

void Runtime::FinishRecord(RoutineRecord* r) {
  if (r->running) {
    r->stopped = true;  // destroyed when it next suspends
    return;
  }
  if (r->h) {
    r->h.destroy();
    r->h = {};
  }
  r->stopped = true;
}

void Runtime::ResumeRecord(RoutineRecord* r) {
  RoutineRecord* prev = currentRoutine_;
  currentRoutine_ = r;
  r->running = true;
  r->h.promise().wait = WaitKind::None;
  r->h.resume();
  r->running = false;
  currentRoutine_ = prev;
  auto& p = r->h.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in routine: ") + e.what());
    } catch (...) {
      Log::Error("Exception in routine");
    }
    FinishRecord(r);
    return;
  }
  if (r->h.done() || r->stopped) FinishRecord(r);
}

void Runtime::StopRoutine(RoutineHandle h) {
  if (!h) return;
  if (RoutineRecord* r = FindRecord(h.id)) FinishRecord(r);
}

void Runtime::StopAllRoutines(Behaviour* host) {
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineRecord* r = routines_[i].get();
    if (r->host == host && r->h && !r->stopped) FinishRecord(r);
  }
}

bool Runtime::IsRoutineRunning(RoutineHandle h) const {
  RoutineRecord* r = h ? FindRecord(h.id) : nullptr;
  return r && !r->stopped;
}

int Runtime::RoutineCount() const {
  int n = 0;
  for (auto& r : routines_) n += (r->h && !r->stopped);
  return n;
}

void Runtime::ResumeRoutines(bool endOfFrame) {
  inEndOfFramePass_ = endOfFrame;
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineRecord* r = routines_[i].get();
    if (!r->h || r->stopped || r->running) continue;
    if (!Resolve(r->hostHandle)) {
      FinishRecord(r);
      continue;
    }
    auto& p = r->h.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::None: ready = !endOfFrame; break;
      // Timed waits last at least until the next frame, even when zero long.
      case WaitKind::Seconds: ready = !endOfFrame && frameCount > p.frame && time + 1e-9 >= p.resumeAt; break;
      case WaitKind::Realtime:
        ready = !endOfFrame && frameCount > p.frame && unscaledTime + 1e-9 >= p.resumeAt;
        break;
      case WaitKind::Frame: ready = !endOfFrame && frameCount > p.frame; break;
      case WaitKind::EndOfFrame: ready = endOfFrame && (!p.armedInEndPass || frameCount > p.frame); break;
      case WaitKind::Until:
      case WaitKind::While:
        if (endOfFrame) break;
        try {
          // Without a condition both kinds go straight on.
          bool holds = p.predicate ? p.predicate() : p.wait == WaitKind::Until;
          ready = p.wait == WaitKind::Until ? holds : !holds;
        } catch (const std::exception& e) {
          // A throwing condition ends its routine, as an exception inside the routine would.
          Log::Error(std::string("Exception in routine wait condition: ") + e.what());
          FinishRecord(r);
          continue;
        } catch (...) {
          Log::Error("Exception in routine wait condition");
          FinishRecord(r);
          continue;
        }
        break;
      case WaitKind::Routine: ready = !endOfFrame && !IsRoutineRunning(p.child); break;
    }
    if (ready) ResumeRecord(r);
  }
  inEndOfFramePass_ = false;
  // Drop finished records.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineRecord>& r) { return !r->h && !r->running; }),
                  routines_.end());
}

namespace detail {
Routine RoutinePromise::get_return_object() {
  return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}
std::suspend_always RoutinePromise::await_transform(const WaitForSeconds& w) {
  wait = WaitKind::Seconds;
  resumeAt = Runtime::Current()->time + w.seconds;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(const WaitForSecondsRealtime& w) {
  wait = WaitKind::Realtime;
  resumeAt = Runtime::Current()->unscaledTime + w.seconds;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitForEndOfFrame) {
  wait = WaitKind::EndOfFrame;
  frame = Runtime::Current()->frameCount;
  armedInEndPass = Runtime::Current()->inEndOfFramePass_;
  return {};
}
std::suspend_always RoutinePromise::await_transform(NextFrame) {
  wait = WaitKind::Frame;
  frame = Runtime::Current()->frameCount;
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  predicate = std::move(w.predicate);
  return {};
}
std::suspend_always RoutinePromise::await_transform(WaitWhile w) {
  wait = WaitKind::While;
  predicate = std::move(w.predicate);
  return {};
}
std::suspend_always RoutinePromise::await_transform(RoutineHandle h) {
  wait = WaitKind::Routine;
  child = h;
  return {};
}
std::suspend_always RoutinePromise::await_transform(Routine&& r) {
  auto* rt = Runtime::Current();
  Behaviour* host = rt->currentRoutine_ ? rt->currentRoutine_->host : nullptr;
  wait = WaitKind::Routine;
  child = host ? rt->StartRoutine(host, std::move(r)) : RoutineHandle{};
  return {};
}
}  // namespace detail

// ---- scenes ----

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
  if (!s || s->unloading_) return;
  s->unloading_ = true;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloading(s);
  DestroyRoots(s);
  s->isLoaded = false;
  sceneOrder_.erase(std::remove(sceneOrder_.begin(), sceneOrder_.end(), s), sceneOrder_.end());
  if (activeScene_ == s) activeScene_ = sceneOrder_.empty() ? nullptr : sceneOrder_.front();
  sceneUnloadedEvent.Invoke(s);
  for (auto it = ownedScenes_.begin(); it != ownedScenes_.end(); ++it)
    if (it->get() == s) {
      ownedScenes_.erase(it);
      break;
    }
}

static Scene* LoadNow(Runtime* rt, int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(rt->buildScenes.size())) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
    return nullptr;
  }
  const std::string path = rt->buildScenes[static_cast<size_t>(buildIndex)];  // a copy: the loader may change the list
  std::string name = path;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos) name = name.substr(0, dot);
  Scene* s = rt->CreateScene(name, buildIndex);
  s->path = path;
  if (mode == LoadSceneMode::Single) {
    // The new scene is active before the old ones go, so anything their OnDestroy calls make
    // has a scene to live in.
    rt->SetActiveSceneInternal(s);
    for (Scene* old : std::vector<Scene*>(rt->scenes()))
      if (old != s) rt->DestroyScene(old);
  }
  if (!rt->activeScene()) rt->SetActiveSceneInternal(s);
  Scene* previousActive = rt->activeScene();
  // Objects made while loading belong to the new scene, and get Awake/OnEnable once the whole
  // scene is built, so they see each other's fields set.
  rt->SetActiveSceneInternal(s);
  rt->BeginBuild();
  bool ok = rt->loader ? rt->loader(*s) : true;
  for (GameObject* root : std::vector<GameObject*>(s->GetRootGameObjects())) rt->QueueAwake(root);
  rt->EndBuild(nullptr);
  rt->SetActiveSceneInternal(previousActive);
  if (!ok) Log::Error("Scene " + path + " failed to load");
  s->isLoaded = true;
  rt->sceneLoadedEvent.Invoke(s, mode);
  return s;
}

void Runtime::ProcessSceneOps() {
  if (pendingSceneOps.empty()) return;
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
    op->op->progress = 1.0f;
    op->op->isDone = true;
    op->op->completed.Invoke();
  }
}

// ---- SceneManager ----

void SceneManager::SetBuildScenes(std::vector<std::string> paths) { Runtime::Current()->buildScenes = std::move(paths); }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Runtime::Current()->buildScenes.size()); }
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
  AsyncOperationPtr result = op->op;
  rt->pendingSceneOps.push_back(std::move(op));
  return result;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(Scene* scene) {
  auto* rt = Runtime::Current();
  auto op = std::make_unique<Runtime::PendingSceneOp>();
  op->load = false;
  op->targetHandle = scene ? scene->handle : 0;
  op->op = std::make_shared<AsyncOperation>();
  op->requestedFrame = rt->frameCount;
  AsyncOperationPtr result = op->op;
  if (!scene) {
    Log::Warning("UnloadSceneAsync: no such scene");
    result->isDone = true;
    return result;
  }
  rt->pendingSceneOps.push_back(std::move(op));
  return result;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(int buildIndex) { return UnloadSceneAsync(GetSceneByBuildIndex(buildIndex)); }

Scene* SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) { return LoadNow(Runtime::Current(), buildIndex, mode); }

int SceneManager::sceneCount() { return static_cast<int>(Runtime::Current()->scenes().size()); }
Scene* SceneManager::GetSceneAt(int i) {
  auto& s = Runtime::Current()->scenes();
  return i >= 0 && i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : nullptr;
}
Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) {
  for (Scene* s : Runtime::Current()->scenes())
    if (s->buildIndex == buildIndex) return s;
  return nullptr;
}
Scene* SceneManager::GetActiveScene() { return Runtime::Current()->activeScene(); }
void SceneManager::SetActiveScene(Scene* s) { Runtime::Current()->SetActiveSceneInternal(s); }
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
  GameObject* root = go->transform()->root()->gameObject();
  MoveGameObjectToScene(root, Runtime::Current()->DontDestroyScene());
}
Scene* SceneManager::CreateScene(const std::string& name) {
  Scene* s = Runtime::Current()->CreateScene(name, -1);
  s->isLoaded = true;
  return s;
}
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return Runtime::Current()->sceneLoadedEvent; }
Event<Scene*>& SceneManager::sceneUnloaded() { return Runtime::Current()->sceneUnloadedEvent; }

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

// ---- Time ----

float Time::deltaTime() {
  auto* rt = Runtime::Current();
  return rt->inFixedStep ? rt->fixedDeltaTime : rt->deltaTime;
}
float Time::unscaledDeltaTime() { return Runtime::Current()->unscaledDeltaTime; }
float Time::time() { return static_cast<float>(Runtime::Current()->time); }
double Time::timeAsDouble() { return Runtime::Current()->time; }
float Time::unscaledTime() { return static_cast<float>(Runtime::Current()->unscaledTime); }
float Time::fixedDeltaTime() { return Runtime::Current()->fixedDeltaTime; }
void Time::set_fixedDeltaTime(float dt) { Runtime::Current()->fixedDeltaTime = dt > 0.0001f ? dt : 0.0001f; }
float Time::timeScale() { return Runtime::Current()->timeScale; }
void Time::set_timeScale(float s) {
  if (!std::isfinite(s)) {
    Log::Warning("Time.timeScale must be a finite number; ignored");
    return;
  }
  Runtime::Current()->timeScale = s < 0 ? 0 : s;
}
float Time::maximumDeltaTime() { return Runtime::Current()->maximumDeltaTime; }
uint64_t Time::frameCount() { return Runtime::Current()->frameCount; }

// ---- Instantiate and the pool ----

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

static GameObject* TakePooled(const Prefab* prefab) {
  auto& list = Runtime::Current()->pool[prefab];
  while (!list.empty()) {
    GameObject* go = list.back().Get();
    list.pop_back();
    if (go && !go->IsDestroyRequested()) return go;
  }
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
