/*
 * Fits a point to the navigation mesh, failing only when a mesh exists but the search finds
 * nothing within reach.
 */
#include "game/game/level_nav.h"

#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_system.h"

namespace game {

bool LevelNav::SamplePosition(engine::Vector3 p, float maxDistance, engine::Vector3& found) {
  // Written first, so a failed search still leaves p in found.
  found = p;
  engine::NavMeshSystem* nav = engine::NavMeshSystem::Get();
  if (!nav || !nav->hasMesh()) return true;  // a level without walkable geometry: keep the point
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(p, hit, maxDistance, engine::NavMesh::AllAreas)) return false;
  found = hit.position;
  return true;
}

}  // namespace game
