#pragma once
// Places weapon pickers in a part of the level (a circle, a rectangle or one point) and
// searches a free spot near a wanted position, stepping around whatever blocks it.
#include <array>
#include <set>
#include <tuple>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/math/math.h"

namespace engine {
class Collider;
}

namespace game {

class WeaponPicker;

class WeaponPickerSpawner : public engine::Behaviour {
 public:
  static constexpr int MaxCheckTime = 10;  ///< deepest step chain of one free-spot search
  static constexpr int MaxCheckedPositions = 256;  ///< candidates one search may examine at most
  static constexpr int BLOCK_MASK = 0x6A00;  ///< layers 9, 11, 13 and 14
  static const std::array<int, 8> horizontals;  ///< x parts of the eight search directions
  static const std::array<int, 8> verticals;    ///< z parts of the eight search directions

  /// A picker of this spawner, or none when full or when no free spot was found.
  WeaponPicker* Spawn();
  /// The picker template at the first free spot from `position`; none when there is none.
  WeaponPicker* CreateWeaponPicker(engine::Vector3 position, engine::Quaternion rotation);
  virtual bool IsWithinRange(engine::Vector3 position) const = 0;
  /// A random point of the area on the navigation mesh; infinite coordinates when none.
  virtual engine::Vector3 GetRandomPosition() = 0;
  /// A free spot for a circle of `radius` near a random point, without clearing the search
  /// memory; infinite coordinates when none.
  engine::Vector3 GetUnoccupiedRandomPosition(float radius);
  /// A free spot for `radius` from `position`; infinite coordinates when none.
  engine::Vector3 GetUnoccupiedPosition(engine::Vector3 position, float radius);
  bool CannotSpawnMore() const { return spawnedAmount >= maxAmount; }
  void Reset() { spawnedAmount = 0; }
  void ClearSearch();

  int maxAmount = 10;     ///< most pickers of this spawner on the ground at once [Limit: >= 0]
  int spawnedAmount = 0;  ///< pickers of this spawner on the ground now [Limit: >= 0]

  template <class V>
  void Fields(V& v) {
    v("maxAmount", maxAmount);
  }

 protected:
  virtual WeaponPicker* CreateWeaponPicker() {
    return CreateWeaponPicker(GetRandomPosition(), engine::Quaternion::identity());
  }

 private:
  using Point = std::tuple<float, float, float>;
  engine::Vector3 Search(engine::Vector3 position, float radius, int depth);

  static std::array<engine::Collider*, 3> colliders;  ///< shared overlap buffer
  std::set<const engine::Collider*> checkedColliders;  ///< search memory
  std::set<Point> checkedPositions;                    ///< search memory
};

/// Anywhere in a disc of `radius` around the spawner (its local x/z plane).
class WeaponPickerCircleSpawner : public WeaponPickerSpawner {
 public:
  bool IsWithinRange(engine::Vector3 position) const override;
  engine::Vector3 GetRandomPosition() override;

  float radius = 10.0f;  ///< units [Limit: >= 0]

  template <class V>
  void Fields(V& v) {
    WeaponPickerSpawner::Fields(v);
    v("radius", radius);
  }
};

/// Anywhere in a local x/z rectangle of `size` centred on the spawner.
class WeaponPickerRectangleSpawner : public WeaponPickerSpawner {
 public:
  bool IsWithinRange(engine::Vector3 position) const override;
  engine::Vector3 GetRandomPosition() override;

  engine::Vector3 size{10, 0, 10};  ///< units; x and z used [Limit: >= 0]

  template <class V>
  void Fields(V& v) {
    WeaponPickerSpawner::Fields(v);
    v("size", size);
  }
};

/// Exactly at the spawner's own position, snapped to the navigation mesh when it starts.
class WeaponPickerDirectSpawner : public WeaponPickerSpawner {
 public:
  void Start() override;
  bool IsWithinRange(engine::Vector3 position) const override;
  engine::Vector3 GetRandomPosition() override;

 private:
  bool snapped_ = false;
  void Snap();
};

/// Whether every coordinate is finite (the "not found" point has infinite ones).
bool IsFinitePoint(engine::Vector3 p);
/// The point with infinite coordinates that means "not found".
engine::Vector3 NotFoundPoint();

}  // namespace game
