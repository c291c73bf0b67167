// Counts heap allocations while the Animator runs: a running character must allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "tests/engine/anim/anim_test_util.h"

namespace {
// Gates the tally, so setup and the test framework's own allocations stay out of it. Atomic
// because the replaced operators serve every thread of the program.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// malloc(0) may return null, which would look like exhausted memory here, so a request for 0 bytes
// asks for 1.
void* Allocate(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
// The replaced operator new takes its memory from malloc, so each delete form must hand it back to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Counter : public engine::Behaviour, public engine::AnimationEventReceiver {
 public:
  int frames = 0;
  void OnAnimationEvent(const std::string&) override { ++frames; }
};

TEST(AnimatorAllocation, UpdateAllocatesNothingOnceRunning) {
  engine::Runtime rt;
  auto* go = engine::GameObject::Create("Hero");
  auto* anim = go->AddComponent<engine::Animator>();
  auto* counter = go->AddComponent<Counter>();
  std::string error;
  auto ctrl = engine::AnimatorController::LoadFile(anim_test::CharacterPath(), error);
  ASSERT_NE(ctrl, nullptr) << error;
  anim->set_runtimeAnimatorController(ctrl);
  int heard = 0;
  auto sub = anim->onEvent.Subscribe([&heard](const std::string&) { ++heard; });
  const int run = engine::Animator::StringToHash("Run");

  // Loading the controller and subscribing may allocate; both are done before the window opens.
  allocations = 0;
  counting = true;
  for (int i = 0; i < 2000; ++i) {
    if (i % 60 == 0) anim->SetTrigger("Attack");
    // Run flips every 90 frames: true at frame 0, false at 90, true again at 180.
    if (i % 90 == 0) anim->SetBool(run, (i / 90) % 2 == 0);
    if (i % 500 == 0) anim->SetTrigger("TransformToZombie");
    anim->SetFloat("AtkSpeed", 1.0f + static_cast<float>(i % 3));
    anim->Update(1.0f / 60.0f);
    (void)anim->currentPose(1);
    (void)anim->IsInState(0, "Run");
  }
  // Closed before the checks, since they may allocate.
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  // Frames 0, 60, up to 1980 set the Attack trigger 34 times, so more than 10 events leaves room
  // for triggers that overlap.
  EXPECT_GT(counter->frames, 10) << "the loop must really have fired attack frames";
  EXPECT_EQ(heard, counter->frames);
}

}  // namespace
