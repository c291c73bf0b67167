#pragma once
// The coin level's controller: the player attacks on its own throughout play, and every
// character that dies scatters coins (and, by chance, the special collectible) in a ring.
#include "engine/core/event.h"
#include "game/game/level_manager.h"

namespace game {

class CollectibleParameter;

class LevelCounterStrikeManager : public LevelManager {
 public:
  void StartLevel() override;
  void Update() override;
  void OnDestroy() override;

  /// Distance of the ring from where the character fell, units.
  static constexpr float RING_RADIUS = 5.0f;
  /// How far from a ring point the navigation mesh is searched, units.
  static constexpr float DROP_SEARCH = 15.0f;

  /// Drops the coins of `character`'s death around where it fell.
  void SpawnCollectibles(Character* character);
  /// How many items a death with `carriedGold` drops.
  int DropCount(float carriedGold) const;

  int minGoldDrop = 3;                                ///< [Limit: >= 0] on top of what was carried
  const CollectibleParameter* goldParameter = nullptr;
  float chanceLumoraSpawn = 0.1f;                     ///< [Limit: 0..1]
  const CollectibleParameter* lumoraParameter = nullptr;

  template <class V>
  void Fields(V& v) {
    LevelManager::Fields(v);
    v("minGoldDrop", minGoldDrop);
    v("goldParameter", goldParameter);
    v("chanceLumoraSpawn", chanceLumoraSpawn);
    v("lumoraParameter", lumoraParameter);
  }

 private:
  void Drop(const CollectibleParameter* q, engine::Vector3 from, engine::Vector3 to);
  engine::Subscription dropSub;
};

}  // namespace game
