#pragma once
// A camera-facing marker over a character: plays "appear" when shown and hides itself after
// a few seconds.
#include "engine/core/component.h"

namespace engine {
class Transform;
}

namespace game {

class Indicator : public engine::Behaviour {
 public:
  void OnEnable() override;
  void Update() override;
  /// Shows the marker for a fixed replay sequence (3.501 s); `time` does not shape it yet.
  void ShowFor(float time);

  float duration = 2;                       ///< seconds visible [Limit: >= 0]
  engine::Transform* mainCamera = nullptr;  ///< faced every frame; the game's camera rig when unset
  float timeStart = -1;                     ///< seconds of game time when shown; -1 = no automatic hiding
  int appearPlays = 0;                      ///< times "appear" was started (the marker's animation)

  template <class V>
  void Fields(V& v) {
    v("duration", duration);
  }

 private:
  void PlayAppear();
};

}  // namespace game
