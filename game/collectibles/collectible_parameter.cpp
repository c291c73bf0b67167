/*
 * Compares, hashes and labels what a pick-up gives, so that parameters can serve as keys. Equality
 * and hash read the same fields, down to the single resources; a field added to one has to be
 * added to the other, or equal parameters could hash apart.
 */
#include "game/collectibles/collectible_parameter.h"

#include <string>

namespace game {

namespace {
// The running seed is shifted into each step, so the same values in another order normally hash
// differently, matching the pairwise comparison of resources.
void Combine(size_t& seed, size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
}  // namespace

size_t CollectibleResource::Hash() const {
  size_t h = 17;
  Combine(h, std::hash<int>{}(static_cast<int>(collectibleType)));
  Combine(h, std::hash<float>{}(amount));
  Combine(h, std::hash<int>{}(maxStack));
  return h;
}

bool CollectibleParameter::IsKeyCollectible() const {
  for (auto& r : containedResourses)
    if (r.collectibleType == CollectibleType::Key) return true;
  return false;
}

// Stored order and repeats are kept: a Gold and a Key resource read "Gold+Key".
std::string CollectibleParameter::Text() const {
  std::string out;
  for (auto& r : containedResourses) {
    if (!out.empty()) out += "+";
    out += CollectibleTypeName(r.collectibleType);
  }
  return out.empty() ? "Empty" : out;
}

bool CollectibleParameter::operator==(const CollectibleParameter& o) const {
  if (delayFirstSpawnTime != o.delayFirstSpawnTime || containedResourses.size() != o.containedResourses.size() ||
      canRespawn != o.canRespawn || respawnTime != o.respawnTime)
    return false;
  for (size_t i = 0; i < containedResourses.size(); ++i)
    if (!(containedResourses[i] == o.containedResourses[i])) return false;
  return true;
}

size_t CollectibleParameter::Hash() const {
  size_t h = 31;
  Combine(h, std::hash<float>{}(delayFirstSpawnTime));
  Combine(h, containedResourses.size());
  Combine(h, std::hash<bool>{}(canRespawn));
  Combine(h, std::hash<float>{}(respawnTime));
  for (auto& r : containedResourses) Combine(h, r.Hash());
  return h;
}

}  // namespace game
