#include "game/characters/camera_controller.h"

namespace game {

void CameraController::MoveToLobbyView(int level, std::function<void()> onDone) {
  lobbyViewLevel = level;
  isFollowing = false;
  if (onDone) onDone();
}
void CameraController::SetFollow(bool follow) { isFollowing = follow; }
void CameraController::PlayStartAnimation() {}
void CameraController::SetThirdPerson(bool thirdPerson) { isThirdPerson = thirdPerson; }

}  // namespace game
