/*
 * Passes the static mesh queries on to the system that Get() returns, arguments unchanged; only a
 * path's length is worked out here, from its corners alone.
 */
#include "engine/nav/nav_mesh.h"

#include "engine/nav/nav_mesh_system.h"

namespace engine {

float NavMeshPath::Length() const {
  float len = 0;
  // Starting at 1 pairs each corner with the one before it, so an empty or single-corner path
  // measures 0.
  for (size_t i = 1; i < corners.size(); ++i) len += Vector3::Distance(corners[i - 1], corners[i]);
  return len;
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
  return NavMeshSystem::Get()->SamplePosition(source, hit, maxDistance, areaMask);
}

bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
  return NavMeshSystem::Get()->Raycast(source, target, hit, areaMask);
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
  return NavMeshSystem::Get()->CalculatePath(source, target, areaMask, path);
}

}  // namespace engine
