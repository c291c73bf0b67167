#pragma once
// What a pick-up gives: one or more resources, each a kind, an amount, a duration and a stack
// limit. Parameters are shared data assets; the collectible pool keys its stacks by equality.
#include <cstddef>
#include <functional>
#include <vector>

#include "game/game/game_types.h"

namespace game {

/// The two ways resources stack; a label only, nothing switches on it.
enum class CollectibleStackType : int32_t { None = 0, Amount = 1, EffectiveTime = 2 };

class CollectibleResource {
 public:
  CollectibleResource() = default;
  CollectibleResource(CollectibleType type, float amountValue, float time, int stack)
      : collectibleType(type), amount(amountValue), effectiveTime(time), maxStack(stack) {}

  CollectibleType collectibleType = CollectibleType::Gold;  ///< kind
  float amount = 1.0f;         ///< coins, keys, speed added, range removed; seconds of use for Stealth
  float effectiveTime = -1.0f;  ///< seconds the effect lasts after pick-up; negative = for ever
  int maxStack = 0;            ///< most effects held at once; 0 or less = no limit

  CollectibleType Type() const { return collectibleType; }
  float Amount() const { return amount; }
  float TimeEffective() const { return effectiveTime; }
  int MaxStack() const { return maxStack; }

  /// Kind, amount and stack limit; the duration is not compared.
  bool operator==(const CollectibleResource& o) const {
    return collectibleType == o.collectibleType && amount == o.amount && maxStack == o.maxStack;
  }
  size_t Hash() const;

  template <class V>
  void Fields(V& v) {
    v("collectibleType", collectibleType);
    v("amount", amount);
    v("effectiveTime", effectiveTime);
    v("maxStack", maxStack);
  }
};

struct CollectibleResourceHash {
  size_t operator()(const CollectibleResource& r) const { return r.Hash(); }
};

class CollectibleParameter {
 public:
  std::vector<CollectibleResource> containedResourses;  ///< what the pick-up gives, in order
  float delayFirstSpawnTime = 0.0f;  ///< seconds of play before it first shows [Limit: >= 0]
  bool canRespawn = false;           ///< comes back after being taken
  float respawnTime = 5.0f;          ///< seconds before it comes back [Limit: >= 0]
  bool isOnlyPlayer = false;         ///< only the player may take it

  const std::vector<CollectibleResource>& Resources() const { return containedResourses; }
  bool IsKeyCollectible() const;
  /// A short label for names and logs: the kinds it gives, joined by '+'.
  std::string Text() const;

  /// Delay, resources pairwise, respawn flag and time; isOnlyPlayer is not compared.
  bool operator==(const CollectibleParameter& o) const;
  size_t Hash() const;

  template <class V>
  void Fields(V& v) {
    v("containedResourses", containedResourses);
    v("delayFirstSpawnTime", delayFirstSpawnTime);
    v("canRespawn", canRespawn);
    v("respawnTime", respawnTime);
    v("isOnlyPlayer", isOnlyPlayer);
  }
};

}  // namespace game
