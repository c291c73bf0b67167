#pragma once
// The per-character store of picked-up resources. Pick-ups and their timed effects arrive
// with the collectibles module; until then amounts are only set directly.
#include <array>

#include "game/game/game_types.h"

namespace game {

class Character;

class Collector {
 public:
  explicit Collector(Character* owner) : owner_(owner) {}

  /// Picks up what lies within reach (nothing until pick-ups exist).
  void Collect() {}
  /// Summed amount of a resource held now; 0 when none.
  float GetResource(CollectibleType type) const;
  /// Sets the held amount of a resource (until pick-ups stack their own).
  void SetResource(CollectibleType type, float amount);
  /// Drops every resource.
  void Reset() { amounts_.fill(0.0f); }
  Character* Owner() const { return owner_; }

 private:
  Character* owner_;
  std::array<float, 7> amounts_{};
};

}  // namespace game
