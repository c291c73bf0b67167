#pragma once
// The per-character store of picked-up resources: each frame it takes the nearest pick-up
// within reach, turns each of its resources into a running effect and keeps the effects in
// one stack per distinct resource, so other code can ask how much a character holds now.
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/collectibles/collectible_parameter.h"
#include "game/game/game_types.h"

namespace engine {
class Collider;
}

namespace game {

class Character;
class CollectibleResourceProcessor;

class Collector {
 public:
  using Stack = std::vector<std::unique_ptr<CollectibleResourceProcessor>>;  ///< newest at the back
  static constexpr int BUFFER_SIZE = 10;  ///< most pick-ups considered per search

  explicit Collector(Character* owner);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  /// Picks up the nearest pick-up within reach (controller radius + 1.5 for the player, + 1 otherwise).
  void Collect();
  /// How much of a kind the holder holds now; 0 when none. Drops expired effects on the way.
  float GetResource(CollectibleType type);
  /// Starts an effect; false when the stack is full and the running effect is kept.
  bool AddResource(const CollectibleResource& resource);
  bool IsFullStack(const CollectibleResource& resource);
  /// The stack for a resource, made empty on first use.
  Stack& GetProcessors(const CollectibleResource& resource);
  /// Ends every effect of that kind; always true.
  bool RemoveResource(CollectibleType type);
  /// Ends the effects of that resource; false when it was never held.
  bool RemoveResource(const CollectibleResource& resource);
  /// Ends every effect and forgets all stacks.
  void Reset();
  /// Sets the held amount of a kind directly, as a lasting entry without an effect of its own
  /// (tools and tests); 0 removes the kind.
  void SetResource(CollectibleType type, float amount);

  Character* GetCharacter() const { return character; }
  Character* Owner() const { return character; }

  /// Protecting effects (shield, invisibility, stealth) hold the character undying while any
  /// of them runs; the last release makes it killable again.
  void HoldProtection();
  void ReleaseProtection();
  int ProtectionCount() const { return protectionCount; }
  /// Effects held now, of every kind (expired ones not yet dropped included).
  size_t HeldEffects() const;

  /// Mask of the "Collectibles" layer (resolved once).
  static int CollectibleLayerMask();

 private:
  static void ClearStack(Stack& s);

  Character* character;
  std::unordered_map<CollectibleResource, Stack, CollectibleResourceHash> collectibles;
  int protectionCount = 0;
  static engine::Collider* collectibleColliders[BUFFER_SIZE];
};

}  // namespace game
