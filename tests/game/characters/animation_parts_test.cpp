// The upper-body layer blend and the attack frame's hand-over to the weapon.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/characters/attack_animation_controller.h"
#include "game/characters/character.h"
#include "game/characters/character_parts.h"
#include "game/characters/figure_animator.h"
#include "game/characters/skill_anim_trigger.h"

namespace game {
namespace {

// Runs the character's animation components on a real Runtime: the cross-fade between two upper
// layers, the attack event's way to the weapon, and limbs posed from the Run flag. The layer and
// limb tests load the controller from the content directory through this helper, so they depend on
// that file having a Run parameter and at least three layers. Each test creates the Runtime before
// any game object and moves time only by rt.Run(duration, step).
std::shared_ptr<engine::AnimatorController> CharacterController() {
  std::string error;
  auto c = engine::AnimatorController::LoadFile(std::string(HH_CONTENT_DIR) + "/anim/character.json", error);
  EXPECT_TRUE(c) << error;
  return c;
}

TEST(AttackAnimationControllerTest, RunningMovesLayerOneUpAtFivePerSecond) {
  engine::Runtime rt;
  auto* go = engine::GameObject::Create("model");
  auto* anim = go->AddComponent<engine::Animator>();
  anim->set_runtimeAnimatorController(CharacterController());
  auto* blend = go->AddComponent<AttackAnimationController>();
  ASSERT_GE(anim->layerCount(), 3);
  anim->SetBool("Run", true);
  // 0.1 s at 5 per second gives 0.5. The tolerance of 0.11 allows for one 0.02 s frame more or
  // less, which is worth 0.1.
  rt.Run(0.1f, 0.02f);
  EXPECT_NEAR(blend->currentOverrideValue, 0.5f, 0.11f);
  EXPECT_NEAR(anim->GetLayerWeight(1), blend->currentOverrideValue, 1e-6f);
  // The two layers are complements, so their weights add up to 1 throughout the blend.
  EXPECT_NEAR(anim->GetLayerWeight(2), 1.0f - blend->currentOverrideValue, 1e-6f);
  // 0.4 s in total would give 2.0, so this checks the clamp at 1. The way back needs 0.2 s and
  // gets 0.5.
  rt.Run(0.3f, 0.02f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1.0f);
  anim->SetBool("Run", false);
  rt.Run(0.5f, 0.02f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.0f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 1.0f);
}

// The count lives outside the weapon because the character takes ownership of it; the int must
// outlive the character's use of the weapon.
struct CountingWeapon : Weapon {
  int* frames;
  explicit CountingWeapon(int* f) : frames(f) {}
  void OnAttackFrame() override { ++*frames; }
};

TEST(SkillAnimTriggerTest, AttackFrameReachesTheOwnersWeapon) {
  engine::Runtime rt;
  auto* root = engine::GameObject::Create("hero");
  auto* c = root->AddComponent<Character>();
  // The trigger sits on the child model and the Character on its parent, so the event has to find
  // its owner up the hierarchy.
  auto* model = engine::GameObject::Create("Model", root->transform());
  auto* trigger = model->AddComponent<SkillAnimTrigger>();
  trigger->OnAttackFrame();  // no weapon: nothing happens
  int frames = 0;
  c->SetWeapon(std::make_unique<CountingWeapon>(&frames));
  trigger->OnAnimationEvent("AttackFrame");
  // Other event names are ignored. Together with the earlier call made without a weapon, that
  // leaves a count of exactly 1.
  trigger->OnAnimationEvent("Footstep");
  EXPECT_EQ(frames, 1);
}


// A running figure swings its legs; once it stops they come back to rest and are left alone,
// and a limb something else turned is put back to the pose on the next frame.
TEST(FigureAnimatorTest, LimbsFollowThePoseAndAreSetOnlyWhenItChanges) {
  engine::Runtime rt;
  auto* go = engine::GameObject::Create("figure");
  auto* anim = go->AddComponent<engine::Animator>();
  anim->set_runtimeAnimatorController(CharacterController());
  auto* model = engine::GameObject::Create("Model", go->transform());
  engine::Transform* legL = engine::GameObject::Create("LegL", model->transform())->transform();
  engine::Transform* armR = engine::GameObject::Create("ArmR", model->transform())->transform();
  go->AddComponent<FigureAnimator>();
  anim->SetBool("Run", true);
  float widest = 0;
  // Samples every frame for 0.6 s and keeps the widest angle, since a swinging leg passes through
  // rest and a single sample could catch it there.
  for (int i = 0; i < 30; ++i) {
    rt.Run(0.02f, 0.02f);
    widest = std::max(widest, engine::Quaternion::Angle(legL->localRotation(), engine::Quaternion::identity()));
  }
  EXPECT_GT(widest, 10.0f) << "a run swings the legs";
  anim->SetBool("Run", false);
  rt.Run(1.0f, 0.02f);
  EXPECT_LT(engine::Quaternion::Angle(legL->localRotation(), engine::Quaternion::identity()), 0.01f);
  // The stamp is compared because writing the same rotation again would leave the angle unchanged
  // and go unnoticed.
  const uint64_t resting = legL->changeStamp();
  rt.Run(0.1f, 0.02f);
  EXPECT_EQ(legL->changeStamp(), resting) << "a leg at rest is not set again";
  legL->set_localRotation(engine::Quaternion::Euler(30, 0, 0));
  armR->set_localRotation(engine::Quaternion::Euler(0, 0, 50));
  rt.Run(0.02f, 0.02f);
  EXPECT_LT(engine::Quaternion::Angle(legL->localRotation(), engine::Quaternion::identity()), 0.01f);
  EXPECT_LT(engine::Quaternion::Angle(armR->localRotation(), engine::Quaternion::identity()), 5.0f)
      << "the idle arm sways a few degrees at most";
}

}  // namespace
}  // namespace game
