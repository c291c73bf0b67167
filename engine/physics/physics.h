#pragma once
// Scene queries and global physics settings. A query with layer mask M sees every collider
// whose layer bit is in M, whatever the layer collision matrix says.
#include <vector>

#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
  static constexpr int AllLayers = ~0;

  static Vector3 gravity();
  static void set_gravity(Vector3 g);
  /// What UseGlobal means for queries; false = triggers are not hit.
  static bool queriesHitTriggers();
  static void set_queriesHitTriggers(bool v);
  /// When true every query first pushes moved transforms into the world; when false (the
  /// default) that happens once a frame and once a physics step, before the first query.
  static bool autoSyncTransforms();
  static void set_autoSyncTransforms(bool v);
  /// Pushes moved transforms into the world now.
  static void SyncTransforms();

  // Layer collision matrix (contacts, triggers and controllers respect it).
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  /// Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  /// Sweeps a sphere of `radius` from `origin`; colliders it starts inside are not reported.
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  /// Colliders touching the sphere, written into `results` (at most `bufferSize`); returns how
  /// many were written. Allocates nothing.
  static int OverlapSphereNonAlloc(Vector3 position, float radius, Collider** results, int bufferSize,
                                   int layerMask = AllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
