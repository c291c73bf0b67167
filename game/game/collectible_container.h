#pragma once
// Hands out collectibles by parameter, reusing the ones returned.
#include <map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "game/game/game_types.h"

namespace game {

class Collectible;
class CollectibleParameter;

class CollectibleContainer {
 public:
  explicit CollectibleContainer(const std::vector<const engine::Prefab*>& templates) : templates_(templates) {}
  Collectible* GetCollectible(const CollectibleParameter* parameter, bool isActive);
  void ReturnCollectible(Collectible* collectible);
  Collectible* SpawnCollectible(const CollectibleParameter* parameter);
  size_t AvailableCount(const CollectibleParameter* parameter) const;
  /// The parameter of the first template whose first resource is of `kind`; null when none.
  const CollectibleParameter* ParameterFor(CollectibleType kind);

  /// Returned pick-ups, one list per distinct parameter (by parameter equality).
  std::map<const CollectibleParameter*, std::vector<engine::Ref<Collectible>>> availableCollectible;

 private:
  const CollectibleParameter* Canonical(const CollectibleParameter* p) const;
  const std::vector<const engine::Prefab*>& templates_;
  std::map<CollectibleType, const CollectibleParameter*> parameterByKind_;
};

}  // namespace game
