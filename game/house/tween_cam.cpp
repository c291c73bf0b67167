/*
 * Moves the camera between the lobby pose and the room pose on one clock, time_, which runs up on
 * the way in and down on the way out. StartTween records the pose to return to, Step advances the
 * clock and Apply places the camera at the fraction reached. On arrival orthoCam is switched on in
 * the same pose, and the way back begins by switching it off.
 */
#include "game/house/tween_cam.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

engine::Camera* TweenCam::Cam() const { return GetComponent<engine::Camera>(); }

void TweenCam::ResetToBegin() {
  // Before the first glide no pose is recorded, so the camera stays where it is and just its
  // projection is reset.
  if (hasBegin_) transform()->SetPositionAndRotation(beginPos_, beginRot_);
  if (engine::Camera* c = Cam()) {
    c->orthographic = false;
    c->fieldOfView = lobbyFOV;
  }
  phase_ = Phase::Lobby;
}

void TweenCam::StartTween() {
  if (!TweenEnd) return;
  // Recorded only from the lobby: a glide restarted half-way would otherwise store a pose in
  // mid-flight as the one to return to.
  if (phase_ == Phase::Lobby) {
    beginPos_ = transform()->position();
    beginRot_ = transform()->rotation();
    hasBegin_ = true;
  }
  duration_ = tweenDuration * 1.2f;
  // The glide starts a little way in, so the first frame already moves.
  time_ = std::min(0.3f, duration_);
  if (engine::Camera* c = Cam()) {
    c->orthographic = true;
    c->orthographicSize = RoomViewSize();
  }
  phase_ = Phase::GoingIn;
  Apply(time_ / duration_, true);
}

float TweenCam::RoomViewSize() const {
  engine::Camera* c = Cam();
  float aspect = c ? c->aspect() : 16.0f / 9.0f;
  // The size is half the height, so half the wanted width is divided by the aspect. With orthoSize
  // 10, minViewWidth 20 and aspect 0.5, the width needs 20 and wins.
  return aspect > 0 ? std::max(orthoSize, minViewWidth * 0.5f / aspect) : orthoSize;
}

void TweenCam::StartTweenBack() {
  if (orthoCam) orthoCam->SetActive(false);
  if (engine::Camera* c = Cam()) c->orthographic = false;
  if (!hasBegin_ || !TweenEnd) {
    ResetToBegin();
    return;
  }
  duration_ = tweenDuration;
  // The clock starts full and runs down, so the same fraction leads from the room pose at 1 to the
  // lobby pose at 0.
  time_ = tweenDuration;
  phase_ = Phase::GoingOut;
}

void TweenCam::Apply(float t, bool slerp) {
  t = std::clamp(t, 0.0f, 1.0f);
  engine::Vector3 pos = engine::Vector3::Lerp(beginPos_, TweenEnd->position(), t);
  engine::Quaternion rot = slerp ? engine::Quaternion::Slerp(beginRot_, TweenEnd->rotation(), t)
                                 : engine::Quaternion::Lerp(beginRot_, TweenEnd->rotation(), t);
  transform()->SetPositionAndRotation(pos, rot);
  if (engine::Camera* c = Cam()) c->fieldOfView = engine::Mathf::Lerp(lobbyFOV, orthorFOV, t);
}

void TweenCam::Step(float dt) {
  if (!TweenEnd) return;
  if (phase_ == Phase::GoingIn) {
    time_ += dt;
    if (time_ >= duration_) {
      Apply(1, true);
      phase_ = Phase::InRoom;
      if (orthoCam) {
        orthoCam->SetActive(true);
        // Worked out again on arrival, so a window reshaped during the glide still fits.
        if (engine::Camera* oc = orthoCam->GetComponent<engine::Camera>()) oc->orthographicSize = RoomViewSize();
        orthoCam->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
      }
      return;
    }
    Apply(time_ / duration_, true);
  } else if (phase_ == Phase::GoingOut) {
    // Play tapped while gliding back: the level's own camera moves take over from here.
    GameManager* gm = GameManager::Instance;
    if (gm && (gm->IsLevelLoading() ||
               (gm->GameStateController() && gm->GameStateController()->CurrentGameState() != GameState::LOBBY))) {
      ResetToBegin();
      return;
    }
    time_ -= dt;
    if (time_ <= 0) {
      ResetToBegin();
      return;
    }
    Apply(time_ / duration_, false);
  }
}

// Real time: the room is a menu, and a paused game must not hold the camera half-way.
void TweenCam::Update() { Step(engine::Time::unscaledDeltaTime()); }

}  // namespace game
