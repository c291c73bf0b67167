#include "game/characters/blood_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "game/foundation/object_pool.h"
#include "game/game/game_manager.h"

namespace game {

namespace {

// Runs on the game manager, which stays active when the blood's parents are switched off.
engine::Routine RestartNextFrame(engine::Ref<BloodController> blood) {
  co_await engine::NextFrame{};
  BloodController* b = blood.Get();
  if (!b) co_return;
  if (b->gameObject()->activeInHierarchy()) {
    b->SplashBlood();
  } else {
    b->Size = 1.0f;
    ObjectPool::Despawn(b->gameObject());
  }
}

}  // namespace

void BloodController::Awake() {
  if (!bloodSplashFX) bloodSplashFX = GetComponentInChildren<engine::ParticleSystem>(true);
  // The sequence plays the effect; it must not fire on its own when the pool hands it out.
  if (bloodSplashFX) bloodSplashFX->playOnAwake = false;
}

void BloodController::SplashBlood() {
  if (!gameObject()->activeInHierarchy()) return;
  StartRoutine(Sequence());
}

void BloodController::ScaleTo(float factor) {
  engine::Transform* t = bloodSplashFX ? bloodSplashFX->transform() : transform();
  t->set_localScale(engine::Vector3::one() * (Size * factor));
}

engine::Routine BloodController::Sequence() {
  splashPlaying = true;
  for (size_t i = 0; i < std::size(STEPS); ++i) {
    if (bloodSplashFX) {
      if (i == 0) bloodSplashFX->startLifetime = FIRST_PARTICLE_TIME;
      if (i == 2) bloodSplashFX->startLifetime *= 2.0f;
      bloodSplashFX->Play();
    }
    ScaleTo(STEPS[i].scale);
    co_await engine::WaitForSeconds{STEPS[i].hold};
  }
  Size = 1.0f;
  splashPlaying = false;
  ObjectPool::Despawn(gameObject());
}

void BloodController::OnDisable() {
  if (!splashPlaying) return;
  splashPlaying = false;
  // A parent switched off stops the sequence; a despawn (own flag off) ends it for good.
  if (!gameObject()->activeSelf() || !GameManager::Instance) return;
  GameManager::Instance->StartRoutine(RestartNextFrame(engine::Ref<BloodController>(this)));
}

}  // namespace game
