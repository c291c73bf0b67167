#pragma once
// A level's trigger zone that kills the player who enters it and stops any character inside
// from turning into a zombie. While the pre-start and revive states run, its blocker collider
// leaves its layer so characters can pass it.
#include <memory>

#include "engine/core/component.h"
#include "game/foundation/fsm_action.h"

namespace engine {
class Collider;
}

namespace game {

class ZombieDisabler : public engine::Behaviour {
 public:
  /// Puts the blocker on the default layer while its state runs, back on its layer after.
  class ObstacleHandler : public FSMAction {
   public:
    ObstacleHandler(FSMState* owner, engine::Collider* blocker, int blockerMask)
        : FSMAction(owner), blocker(blocker), blockerMask(blockerMask) {}
    void OnEnter() override;
    void OnExit() override;
    std::string ToString() const override { return "ZombieDisabler.ObstacleHandler"; }

    engine::Collider* blocker;  ///< the switched collider, or none
    int blockerMask;            ///< one-layer mask of the blocker's normal layer
  };

  void Awake() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider* other) override;

  engine::Collider* blocker = nullptr;  ///< switched during pre-start and revive, optional
  int blockerMask = 0;                  ///< names the blocker's normal layer (one bit) [Limit: a power of 2]
  std::unique_ptr<ObstacleHandler> preStartAction;  ///< on the pre-start state
  std::unique_ptr<ObstacleHandler> reviveAction;    ///< on the revive state

  template <class V>
  void Fields(V& v) {
    v("blocker", blocker);
    v("blockerMask", blockerMask);
  }
};

}  // namespace game
