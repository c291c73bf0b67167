#pragma once
// The view geometry of each armed role: a cone (fov, length, rays) or a corridor (width,
// length). Records are polymorphic so a weapon can tell a wrong record from a right one.
#include <memory>
#include <string>

#include "engine/math/math.h"
#include "game/game/game_types.h"

namespace game {

/// Base of the view records; a role without geometry carries an EmptyData.
struct FovRecord {
  virtual ~FovRecord() = default;
};

struct EmptyData : FovRecord {};

struct ConeFOVData : FovRecord {
  ConeFOVData() = default;
  ConeFOVData(float fov_, float viewDistance_, int rayCount_) : fov(fov_), viewDistance(viewDistance_), rayCount(rayCount_) {}
  float fov = 75;           ///< full opening angle, degrees [Limit: 0..360]
  float viewDistance = 7;   ///< cone length, units [Limit: >= 0]
  int rayCount = 50;        ///< rays per sweep [Limit: >= 2]

  float Fov() const { return fov; }
  float ViewDistance() const { return viewDistance; }
  int RayCount() const { return rayCount; }
};

struct RectangleFOVData : FovRecord {
  engine::Vector2 size;  ///< x = corridor width, y = corridor length, units [Limit: >= 0]
  engine::Vector2 Size() const { return size; }
};

/// The record of each role. Defaults are authored here until role records carry geometry.
class WeaponGeometry {
 public:
  /// The role's record; nullptr only when a test cleared it.
  static const FovRecord* For(Role role);
  /// Replaces a role's record (nullptr removes it).
  static void Set(Role role, std::shared_ptr<FovRecord> record);
  /// Back to the authored defaults.
  static void Reset();
};

}  // namespace game
