#pragma once
// A pick-up lying in a level. The collector and the effects come later; this carries its
// parameter, its life and its per-frame step.
#include "engine/core/component.h"
#include "game/collectibles/collectible_parameter.h"

namespace game {

class Collectible : public engine::Behaviour {
 public:
  const CollectibleParameter* GetParameter() const { return parameter; }
  bool IsAlive() const { return isAlive; }
  bool IsKeyCollectible() const { return parameter && parameter->type == CollectibleType::Key; }
  /// Shows the pick-up again.
  void Respawn();
  /// Shows it after its parameter's first-spawn delay.
  void DelayedSpawn();
  /// Collected; `collector` may be none (a key already taken in an earlier visit).
  void Collect(engine::Component* collector);
  /// The per-frame step while the level runs.
  void OnUpdate() {}

  const CollectibleParameter* parameter = nullptr;
  bool isAlive = false;

  template <class V>
  void Fields(V& v) {
    v("parameter", parameter);
  }
};

}  // namespace game
