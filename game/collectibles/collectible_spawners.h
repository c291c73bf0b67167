#pragma once
// Spawners a level lays out to place its pick-ups: a random scatter in a disc or a
// rectangle, a ring, a row between two points, a single point. The manager gathers every
// spawner below it; pick-ups come from the game manager's collectible pool and sit on the
// navigation mesh.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "game/collectibles/collectible_parameter.h"

namespace engine {
class Transform;
}

namespace game {

class Collectible;

class ICollectibleSpawner {
 public:
  virtual ~ICollectibleSpawner() = default;
  /// Returns the current pick-ups to the pool and places new ones.
  virtual void Spawn() = 0;
  /// The pick-ups placed, spawning first when none were; empty slots are null.
  virtual std::vector<Collectible*> GetCollectible() = 0;
};

/// Shared plumbing: pool access, mesh snapping and naming.
class CollectibleSpawnerBase : public engine::Behaviour, public ICollectibleSpawner {
 public:
  std::vector<Collectible*> GetCollectible() override;

  const CollectibleParameter* collectibleParameter = nullptr;  ///< the kind of pick-up placed
  std::vector<engine::Ref<Collectible>> collectibles;          ///< pick-ups placed now (null = empty slot)

 protected:
  void ReturnAll();
  /// A pick-up from the pool at `position`, named `name`; null when the pool has none.
  Collectible* Place(engine::Vector3 position, const std::string& name);
  std::string ParameterText() const;
  bool spawned = false;
};

/// Random points in a disc; the uniform distance gathers them towards the centre.
class CircleSpawner : public CollectibleSpawnerBase {
 public:
  void Spawn() override;
  int amount = 0;         ///< pick-ups placed [Limit: >= 0]
  float radius = 10.0f;   ///< units [Limit: >= 0]
  template <class V>
  void Fields(V& v) {
    v("amount", amount);
    v("radius", radius);
    v("collectibleParameter", collectibleParameter);
  }
};

/// Random points in a rectangle (x and z of `size`) centred on the spawner.
class RectangleSpawner : public CollectibleSpawnerBase {
 public:
  void Spawn() override;
  int amount = 1;                        ///< pick-ups placed [Limit: >= 0]
  engine::Vector3 size{10.0f, 0, 10.0f};  ///< local extents, units; y unused
  template <class V>
  void Fields(V& v) {
    v("amount", amount);
    v("size", size);
    v("collectibleParameter", collectibleParameter);
  }
};

/// Spawners whose points are worked out once and reused by every Spawn.
class FixedPointSpawner : public CollectibleSpawnerBase {
 public:
  void Spawn() override;
  /// Works the points out if none were stored.
  void EnsurePositions();
  virtual void ComputePositions() = 0;
  std::vector<engine::Vector3> collectiblePositions;  ///< world points, may be stored with the spawner

 protected:
  virtual std::string NameOf(size_t index) const;
  bool computed = false;
};

/// A ring of pick-ups around the spawner from `startAngle` up to `maxAngle`.
class CircleOutlineSpawner : public FixedPointSpawner {
 public:
  void ComputePositions() override;
  int amount = 0;           ///< points tried [Limit: >= 0]
  float radius = 10.0f;     ///< units [Limit: >= 0]
  float startAngle = 0.0f;  ///< degrees from +x towards +z
  float maxAngle = 360.0f;  ///< degrees; the last angle placed is at most this
  template <class V>
  void Fields(V& v) {
    v("amount", amount);
    v("radius", radius);
    v("startAngle", startAngle);
    v("maxAngle", maxAngle);
    v("collectibleParameter", collectibleParameter);
  }

 protected:
  std::string NameOf(size_t index) const override;
};

/// A row from `startPoint` to `endPoint`, both ends included.
class LineSpawner : public FixedPointSpawner {
 public:
  void ComputePositions() override;
  int amount = 5;                          ///< pick-ups along the row [Limit: >= 1]
  engine::Transform* startPoint = nullptr;  ///< first end
  engine::Transform* endPoint = nullptr;    ///< last end
  template <class V>
  void Fields(V& v) {
    v("amount", amount);
    v("collectibleParameter", collectibleParameter);
  }
};

/// One pick-up at the spawner's own position.
class DirectSpawner : public CollectibleSpawnerBase {
 public:
  void Spawn() override;
  engine::Ref<Collectible> collectible;  ///< the one placed, if any
  template <class V>
  void Fields(V& v) {
    v("collectibleParameter", collectibleParameter);
  }
};

class CollectibleSpawnerManager : public engine::Behaviour {
 public:
  void Awake() override { FindSpawners(); }
  /// Every spawner on active objects below this one, in hierarchy order.
  void FindSpawners();
  /// Adds a single-point spawner on every level-map marker below this object whose kind names a
  /// pick-up ("Gold", "Key", "Speed", ...), with the pool's parameter for that kind.
  void AddMarkerSpawners();
  /// Every spawner's pick-ups, in spawner order.
  std::vector<Collectible*> GetCollectibles();

  std::vector<ICollectibleSpawner*> collectibleSpawners;  ///< found below the manager
};

}  // namespace game
