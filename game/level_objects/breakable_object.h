#pragma once
// A prop made of loose pieces that is whole whenever it is enabled. Weapons smash the props
// tagged "Breakable"; the level puts its props back together between levels.
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace game {

class BreakableObject : public engine::Behaviour {
 public:
  void Awake() override;
  void OnEnable() override { Reset(); }

  /// Puts every piece back where it was at creation, still and kinematic, and turns the
  /// prop's collider and obstacle back on.
  void Reset();

  std::vector<engine::Rigidbody*> rigidbodies;      ///< the loose pieces; the children's bodies when unset
  engine::BoxCollider* collider = nullptr;          ///< the whole prop's collider; the prop's own when unset
  engine::NavMeshObstacle* navMeshObstacle = nullptr;  ///< may be absent

  /// Each piece's pose at creation, one entry per rigid body.
  std::vector<engine::Vector3> positions;
  std::vector<engine::Quaternion> rotations;
  std::vector<engine::Vector3> localScales;

  template <class V>
  void Fields(V&) {}

 private:
  bool recorded = false;
};

}  // namespace game
