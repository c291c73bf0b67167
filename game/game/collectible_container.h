#pragma once
// Hands out collectibles by parameter, reusing the ones returned.
#include <map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"

namespace game {

class Collectible;
struct CollectibleParameter;

class CollectibleContainer {
 public:
  explicit CollectibleContainer(const std::vector<const engine::Prefab*>& templates) : templates_(templates) {}
  Collectible* GetCollectible(const CollectibleParameter* parameter, bool isActive);
  void ReturnCollectible(Collectible* collectible);
  Collectible* SpawnCollectible(const CollectibleParameter* parameter);
  size_t AvailableCount(const CollectibleParameter* parameter) const;

  std::map<const CollectibleParameter*, std::vector<engine::Ref<Collectible>>> availableCollectible;

 private:
  const CollectibleParameter* Canonical(const CollectibleParameter* p) const;
  const std::vector<const engine::Prefab*>& templates_;
};

}  // namespace game
