#pragma once
// The main camera's rig. Its moves arrive with the characters; the game flow's calls are
// kept here: the lobby view completes at once, follow and view modes are recorded.
#include <functional>

#include "engine/core/component.h"

namespace game {

class CameraController : public engine::Behaviour {
 public:
  void MoveToLobbyView(int level, std::function<void()> onDone);
  void SetFollow(bool follow);
  void PlayStartAnimation();
  void SetThirdPerson(bool thirdPerson);

  bool isFollowing = false;
  bool isThirdPerson = false;
  int lobbyViewLevel = -1;

  template <class V>
  void Fields(V&) {}
};

}  // namespace game
