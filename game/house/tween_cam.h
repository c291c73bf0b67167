#pragma once
// On the main camera: glides from the lobby view into the room's orthographic view and back.
// The lobby view differs per level, so the pose the glide leaves from is the one the camera
// had when it started.
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class TweenCam : public engine::Behaviour {
 public:
  enum class Phase { Lobby, GoingIn, InRoom, GoingOut };

  void OnEnable() override { ResetToBegin(); }
  void Update() override;

  void StartTween();
  void StartTweenBack();
  /// Back to the pose the last glide left from, perspective at the lobby's field of view.
  void ResetToBegin();
  /// Advances the running glide by `dt` seconds (Update passes the frame's real time).
  void Step(float dt);
  Phase GetPhase() const { return phase_; }

  float tweenDuration = 1;           ///< seconds [Limit: > 0]
  engine::Transform* TweenEnd = nullptr;  ///< the room view
  float lobbyFOV = 60;
  float orthorFOV = 90;
  float orthoSize = 90;              ///< half the room view's height, metres
  engine::GameObject* orthoCam = nullptr;
  float minViewWidth = 0;            ///< metres the room view shows across at least (tall windows); 0 off
  /// The room view's half height for the window's shape.
  float RoomViewSize() const;

  template <class V>
  void Fields(V& v) {
    v("tweenDuration", tweenDuration);
    v("TweenEnd", TweenEnd);
    v("lobbyFOV", lobbyFOV);
    v("orthorFOV", orthorFOV);
    v("orthoSize", orthoSize);
    v("orthoCam", orthoCam);
    v("minViewWidth", minViewWidth);
  }

 private:
  engine::Camera* Cam() const;
  void Apply(float t, bool slerp);
  Phase phase_ = Phase::Lobby;
  float time_ = 0, duration_ = 1;
  engine::Vector3 beginPos_;
  engine::Quaternion beginRot_;
  bool hasBegin_ = false;
};

}  // namespace game
