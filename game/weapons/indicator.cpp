/*
 * Shows a marker that turns to the camera and switches its own object off when its time is up.
 * Enabling the object starts the animation and a clock that Update checks against duration;
 * ShowFor replaces that clock with three timed replays, the last of which hides the marker.
 */
#include "game/weapons/indicator.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "game/characters/camera_controller.h"
#include "game/game/game_manager.h"

namespace game {

namespace {
constexpr float REPLAY_STEP = 1.167f;  ///< seconds between replays of "appear" in ShowFor
}

void Indicator::PlayAppear() {
  ++appearPlays;
  if (auto* anim = GetComponent<engine::Animator>()) anim->SetTrigger("appear");
}

void Indicator::OnEnable() {
  if (!mainCamera && GameManager::Instance && GameManager::Instance->MainCamera())
    mainCamera = GameManager::Instance->MainCamera()->transform();
  StopAllRoutines();
  PlayAppear();
  timeStart = engine::Time::time();
}

void Indicator::Update() {
  if (mainCamera) {
    engine::Vector3 to = mainCamera->position() - transform()->position();
    if (to.sqrMagnitude() > 1e-8f) transform()->set_rotation(engine::Quaternion::LookRotation(to));
  }
  if (timeStart >= 0 && engine::Time::time() - timeStart >= duration) gameObject()->SetActive(false);
}

void Indicator::ShowFor(float) {
  if (gameObject()->activeSelf()) gameObject()->SetActive(false);
  gameObject()->SetActive(true);
  // Must follow the activation, as OnEnable starts the clock. Left running, it would let Update
  // hide the marker after duration, 2 s by default, before the last replay at 3 x 1.167 = 3.501 s.
  timeStart = -1;
  engine::Ref<Indicator> self = this;
  for (int i = 1; i <= 3; ++i) {
    engine::Tweens::DelayedCall(REPLAY_STEP * static_cast<float>(i), [self, i] {
      Indicator* ind = self.Get();
      if (!ind) return;
      ind->PlayAppear();
      if (i == 3) ind->gameObject()->SetActive(false);
    }, false);
  }
}

}  // namespace game
