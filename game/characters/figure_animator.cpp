/*
 * Turns animator states into limb angles by formula. Each frame the base layer gives a full pose,
 * a second layer may replace the arms, and death overrides the body's pitch. The result is then
 * written to the transforms, skipping parts that already hold it. Start must have found the parts
 * first; without a "Model" child nothing is posed.
 */
#include "game/characters/figure_animator.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/characters/character.h"

namespace game {
namespace {

using engine::AnimatorPoseKind;
using engine::Quaternion;
using engine::Vector3;

constexpr float TAU = 6.28318530718f;

struct Limbs {
  float armL = 0, armR = 0, legL = 0, legR = 0;  ///< pitch, degrees (positive swings forward)
  float bodyPitch = 0;                           ///< the whole model tipping forward, degrees
  float lift = 0;                                ///< the model raised, units
  float armSpread = 0;                           ///< arms raised sideways, degrees
};

// Fields a case leaves alone stay 0, the rest pose. Idle and Tremble run on the clock instead of
// t, so they do not depend on the state's progress.
Limbs PoseOf(AnimatorPoseKind kind, float t, float swing, float clock) {
  Limbs l;
  switch (kind) {
    case AnimatorPoseKind::Run: {
      // Each arm swings against the leg on its side at 0.8 of the angle. At t = 0.25 with swing
      // 38, legL is 38 and armL is -30.4.
      float s = std::sin(t * TAU) * swing;
      l.legL = s;
      l.legR = -s;
      l.armL = -s * 0.8f;
      l.armR = s * 0.8f;
      l.lift = std::fabs(std::sin(t * TAU)) * 0.06f;
      break;
    }
    case AnimatorPoseKind::Idle: l.armL = l.armR = std::sin(clock * 2.0f) * 3.0f; break;
    // The arm goes from 0 to -120 in the first half, then swings through to 80 at t = 1.
    case AnimatorPoseKind::Attack: l.armR = t < 0.5f ? -120.0f * (t / 0.5f) : -120.0f + 200.0f * ((t - 0.5f) / 0.5f); break;
    // The body is fully down by t = 0.5 and stays there for the rest of the state.
    case AnimatorPoseKind::Fall: l.bodyPitch = -85.0f * std::min(1.0f, t * 2.0f); break;
    case AnimatorPoseKind::Rise:
      // Starts at -85, the pitch where Fall ends, and is upright at t = 1.
      l.bodyPitch = -85.0f * (1.0f - t);
      l.armL = l.armR = -80.0f;  // zombie arms, reaching
      break;
    case AnimatorPoseKind::Jump: l.lift = std::sin(t * 3.14159f) * 0.8f; l.armSpread = 40.0f; break;
    case AnimatorPoseKind::Victory:
      l.lift = std::fabs(std::sin(t * TAU * 2.0f)) * 0.5f;
      l.armL = l.armR = -160.0f;
      break;
    case AnimatorPoseKind::Taunt: l.armSpread = 60.0f + std::sin(t * TAU * 3.0f) * 20.0f; break;
    case AnimatorPoseKind::Tremble: l.bodyPitch = std::sin(clock * 40.0f) * 3.0f; break;
    case AnimatorPoseKind::Action: l.armR = -90.0f; break;
    case AnimatorPoseKind::None: break;
  }
  return l;
}

// A weight of 0 gives a and 1 gives b. The values are listed in the order Limbs declares its
// fields, so a new field needs its place here too.
Limbs Mix(const Limbs& a, const Limbs& b, float w) {
  auto m = [w](float x, float y) { return x + (y - x) * w; };
  return {m(a.armL, b.armL), m(a.armR, b.armR), m(a.legL, b.legL), m(a.legR, b.legR),
          m(a.bodyPitch, b.bodyPitch), m(a.lift, b.lift), m(a.armSpread, b.armSpread)};
}

Limbs LayerPose(const engine::AnimatorPose& p, float swing, float clock) {
  Limbs cur = PoseOf(p.pose, p.normalizedTime, swing, clock);
  if (p.previousWeight <= 0) return cur;
  Limbs prev = PoseOf(p.previousPose, p.previousNormalizedTime, swing, clock);
  // The weight is the outgoing pose's share: at 0.25 the result is three quarters current pose.
  return Mix(cur, prev, p.previousWeight);
}

engine::Transform* Child(engine::Transform* t, const char* name) { return t ? t->Find(name) : nullptr; }

}  // namespace

void FigureAnimator::Start() {
  animator_ = GetComponent<engine::Animator>();
  character_ = GetComponent<Character>();
  model_ = transform()->Find("Model");
  armL_ = Child(model_, "ArmL");
  armR_ = Child(model_, "ArmR");
  legL_ = Child(model_, "LegL");
  legR_ = Child(model_, "LegR");
  head_ = Child(model_, "Head");
}

void FigureAnimator::LateUpdate() {
  if (!model_) return;
  clock_ += engine::Time::deltaTime();
  Limbs l;
  if (engine::Animator* a = animator_.Get(); a && a->layerCount() > 0) {
    l = LayerPose(a->currentPose(0), swing, clock_);
    if (a->layerCount() > 1) {
      engine::AnimatorPose upper = a->currentPose(1);
      if (upper.pose != AnimatorPoseKind::None) {
        Limbs u = LayerPose(upper, swing, clock_);
        // The upper body takes the attack whatever the layer's weight: the arm is what shows it.
        l.armR = u.armR;
        // A zero left arm is taken as not posed by the upper layer. Attack sets only armR, so a
        // running figure's left arm keeps swinging.
        l.armL = u.armL != 0 ? u.armL : l.armL;
      }
    }
  }
  Character* c = character_.Get();
  if (c && !c->IsAlive()) l.bodyPitch = -88.0f;  // a body lies where it fell
  // A part is set again only when its angles changed or something else moved it since: a
  // figure standing, lying or holding a pose costs no rotation a frame.
  if (model_->changeStamp() != modelPart_.stamp || l.lift != modelPart_.lift || l.bodyPitch != modelPart_.angles.x) {
    model_->set_localPosition({0, l.lift, 0});
    model_->set_localRotation(Quaternion::Euler(l.bodyPitch, 0, 0));
    // The stamp is read after both setters, so the model's own update is not mistaken for an
    // outside change next frame.
    modelPart_ = {{l.bodyPitch, 0, 0}, l.lift, model_->changeStamp()};
  }
  // The spread has opposite signs on the two arms, which mirrors them.
  Pose(armL_, armLPart_, {l.armL, 0, l.armSpread});
  Pose(armR_, armRPart_, {l.armR, 0, -l.armSpread});
  Pose(legL_, legLPart_, {l.legL, 0, 0});
  Pose(legR_, legRPart_, {l.legR, 0, 0});
  (void)head_;
}

void FigureAnimator::Pose(engine::Transform* part, PartPose& last, engine::Vector3 angles) {
  if (!part || (part->changeStamp() == last.stamp && angles == last.angles)) return;
  part->set_localRotation(Quaternion::Euler(angles));
  last = {angles, 0, part->changeStamp()};
}

}  // namespace game
