#include "game/characters/collector.h"

namespace game {

float Collector::GetResource(CollectibleType type) const {
  auto i = static_cast<size_t>(type);
  return i < amounts_.size() ? amounts_[i] : 0.0f;
}

void Collector::SetResource(CollectibleType type, float amount) {
  auto i = static_cast<size_t>(type);
  if (i < amounts_.size()) amounts_[i] = amount;
}

}  // namespace game
