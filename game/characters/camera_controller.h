#pragma once
// The main camera's rig: flies to the level's map viewpoint in the lobby, follows the
// player during play as a boom behind its eye, plays the scripted move into the player's
// view at the start of a level, and pulls out when the result is decided. The look
// direction in first person is turned by the player's mover; the rig only places the camera.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {
class MeshRenderer;
class Transform;
}

namespace game {

class Character;
class LevelManager;

enum class CameraState : int32_t {
  None = 0,
  FirstPerson = 1,
  ThirdPerson_MovingIn = 2,
  ThirdPerson_MovingInAndRotate = 3,
  ThirdPerson_MovingOut = 4,
};

class CameraController : public engine::Behaviour {
 public:
  void LateUpdate() override;

  /// Stops following and flies to the level's map camera; `done` when the move ends.
  void SetupCameraInLobby(LevelManager* levelManager, std::function<void()> done);
  void SetTargetFollow(Character* character);
  void RunAnimationWhenPlay() { SetFollow(true); }
  void SetFollow(bool isFollow);
  void SetGroundHeight();
  void MoveAudioListener();

  CameraState State() const { return state; }
  void SetState(CameraState s) { state = s; }
  Character* Target() const { return target.Get(); }
  bool IsFollowing() const { return isFollowing; }

  /// Boom length behind an eye at `eyeHeight`: max(eyeHeight − 2.8, 1.2) + cameraOffset.
  float BoomLength(float eyeHeight) const;
  /// The followed figure is hidden from the camera (its shadow stays): the camera came closer
  /// to it than the figure's size.
  bool IsTargetFigureHidden() const { return !hiddenFigure_.empty(); }

  engine::Ref<Character> target;
  engine::Vector3 positionOffsetIngame{0, 14, -6};  ///< end-of-level overview offset from the target
  engine::Transform* audioListener = nullptr;
  float defaultPitch = 20.0f;  ///< degrees of extra downward pitch of the scripted views
  float cameraOffset = 6.0f;   ///< extra boom length, units
  engine::Vector3 cameraPosition;  ///< the lobby viewpoint
  bool isFollowing = false;
  float groundY = 0;
  bool forceThirdPersonCamera = false;
  CameraState state = CameraState::None;

  template <class V>
  void Fields(V& v) {
    v("positionOffsetIngame", positionOffsetIngame);
    v("defaultPitch", defaultPitch);
    v("cameraOffset", cameraOffset);
  }

 private:
  engine::Transform* Eye() const;
  void FirstPersonFollow();
  void ThirdPersonFollow();
  void PullOut();
  void ZombieStartView();
  void StartOfLevelMove();
  /// Hides the target's figure from the camera while the camera is nearer to it than its
  /// size, and shows it again once the camera is back out.
  void UpdateTargetFigure();
  void ShowTargetFigure();

  std::vector<engine::Ref<engine::MeshRenderer>> hiddenFigure_;
  std::vector<engine::MeshRenderer*> figureRenderers_;  ///< this frame's look-up, kept: used in the call only
};

}  // namespace game
