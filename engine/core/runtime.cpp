// The runtime itself: its creation and teardown, the systems and application state, the
// frame and its update passes, and the clocks.
#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_ops.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
uint32_t g_nextFirstGeneration = 1;
constexpr uint32_t GENERATIONS_PER_RUNTIME = 1u << 20;
}  // namespace

Runtime::Runtime() {
  previous_ = g_current;
  g_current = this;
  firstGeneration_ = g_nextFirstGeneration;
  g_nextFirstGeneration += GENERATIONS_PER_RUNTIME;  // wraps after 4096 runtimes, which is harmless
  slots_.resize(1);  // slot 0 is never handed out
  PublishSlots();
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
  if (previous_) {
    previous_->PublishSlots();
  } else {
    Object::currentSlots_ = nullptr;
    Object::slotCount_ = 0;
  }
}

Runtime* Runtime::Current() { return g_current; }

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
  RunUpdates(UpdatePass::Update);
  ResumeRoutines(false);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterRoutines();
  RunUpdates(UpdatePass::LateUpdate);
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
    RunUpdates(UpdatePass::FixedUpdate);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(fixedDeltaTime);
    inFixedStep = false;
    fixedAccumulator -= fixedDeltaTime;
    ++steps;
  }
}

void Runtime::RunUpdates(UpdatePass pass) {
  const unsigned bit = 1u << static_cast<unsigned>(pass);
  PassList& pl = passes_[static_cast<unsigned>(pass)];
  std::vector<Behaviour*>& list = pl.list;
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b) continue;
    // Started and without this pass of its own: nothing to run whatever its state, ever.
    if (b->started_ && (b->basePasses_ & bit)) {
      list[i] = nullptr;
      b->passSlots_[static_cast<unsigned>(pass)] = -1;
      pl.dirty = true;
      continue;
    }
    if (b->destroyRequested_ || !b->isActiveAndEnabled()) continue;
    // Start runs before a behaviour's first Update or FixedUpdate; LateUpdate waits for it.
    if (pass != UpdatePass::LateUpdate && !b->started_) {
      b->started_ = true;
      b->Start();
      if (list[i] != b || !b->isActiveAndEnabled()) continue;
    }
    if (pass == UpdatePass::LateUpdate && !b->started_) continue;
    if (b->basePasses_ & bit) continue;
    switch (pass) {
      case UpdatePass::Update: b->Update(); break;
      case UpdatePass::LateUpdate: b->LateUpdate(); break;
      case UpdatePass::FixedUpdate: b->FixedUpdate(); break;
    }
  }
  if (pl.dirty) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r)
      if (Behaviour* b = list[r]) {
        b->passSlots_[static_cast<unsigned>(pass)] = static_cast<int>(w);
        list[w++] = b;
      }
    list.resize(w);
    pl.dirty = false;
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

}  // namespace engine
