#pragma once
// The navigation system of a runtime: bakes one tiled navigation mesh from every
// NavMeshSource of the loaded scenes (again whenever a scene load or unload changes them),
// carves NavMeshObstacles into it, and moves NavMeshAgents with a crowd once per frame
// after the routines, so Update code has set its destinations first.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_builder.h"

class dtNavMesh;
struct dtCrowdAgent;
class dtQueryFilter;

namespace engine {

class NavMeshAgent;
class NavMeshObstacle;

class NavMeshSystem final : public EngineSystem {
 public:
  /// The current runtime's system, made and registered on first use.
  static NavMeshSystem* Get();
  /// The current runtime's system if one was made, else nullptr.
  static NavMeshSystem* Find();

  NavMeshSystem(const NavMeshSystem&) = delete;
  NavMeshSystem& operator=(const NavMeshSystem&) = delete;
  ~NavMeshSystem() override;

  /// Settings for the following bakes (invalid settings are refused with a message).
  bool SetBuildSettings(const NavMeshBuildSettings& settings);
  const NavMeshBuildSettings& buildSettings() const;
  /// Folder for bake files; "" keeps bakes in memory only.
  void SetCacheDirectory(const std::string& dir);
  const std::string& cacheDirectory() const;
  /// Drops the in-memory bakes (files stay).
  void ClearMemoryCache();

  /// Bakes from every active source in the loaded scenes, now. false + log line on failure
  /// (the previous mesh is then kept).
  bool Bake();
  /// Bakes from given geometry (benchmarks, tools); the scene sources are not read.
  bool BakeGeometry(const NavGeometry& geometry);
  /// Throws the mesh away; agents leave the crowd.
  void Clear();

  bool hasMesh() const;
  float lastBakeMilliseconds() const;  ///< wall time of the last bake, ms
  bool lastBakeFromCache() const;      ///< the last bake reused a stored one
  int bakeCount() const;               ///< bakes run so far (cache hits included)
  int tileCount() const;               ///< tile-cache layers of the current mesh
  int agentsInCrowd() const;
  /// Path searches run for agents' destinations so far (tests, benchmarks).
  int pathSearchCount() const;
  /// Obstacle holes cut into or taken out of the mesh so far; each rebuilds the tiles under it.
  int carveCount() const;
  int crowdCapacity() const;
  /// false (tests): agents without avoidance gather their walls as the crowd does for the
  /// others, the slower way that gives the same steps.
  void SetSmallBoundaries(bool on);
  /// Destinations snapped to the mesh by Detour's nearest-polygon search so far.
  int nearestSearchCount() const;
  /// false (tests): every destination is snapped by Detour's nearest-polygon search, also one
  /// over the polygon the agent already heads for and one it asked for just before.
  void SetSnapInTarget(bool on);
  /// false (tests): tile rebuilds take their scratch memory from the heap, allocation by
  /// allocation, instead of the kept block; the tiles come out the same.
  void SetPooledTileBuilds(bool on);
  /// Heap allocations tile rebuilds have made for scratch memory so far.
  long tileBuildHeapAllocations() const;
  /// Bytes kept for tile rebuilds' scratch memory.
  size_t tileBuildScratchBytes() const;
  /// The Detour mesh itself (tools and benchmarks), nullptr without a mesh.
  dtNavMesh* detourNavMesh() const;

  // Queries behind NavMesh.
  bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
  bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask);
  bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);

  void AfterRoutines() override;

  struct Impl;

 private:
  NavMeshSystem();
  friend class NavMeshAgent;
  friend class NavMeshObstacle;
  bool alive() const;

  // Agents.
  void RegisterAgent(NavMeshAgent* a);
  void UnregisterAgent(NavMeshAgent* a);
  bool AgentSetDestination(NavMeshAgent* a, Vector3 target);
  /// Searches from the agent's corridor to `goal` and hands the crowd at most what a corridor holds.
  bool PlanCorridor(NavMeshAgent* a, const float* goal, unsigned int goalRef);
  bool FollowTarget(NavMeshAgent* a, const float* goal, unsigned int goalRef);
  /// The nearest-polygon snap of `target` when it stands over the agent's target polygon;
  /// false leaves it to Detour's search.
  bool SnapInTarget(const dtCrowdAgent* ag, const dtQueryFilter* filter, const float* target, float* snapped,
                    unsigned int& ref) const;
  void AgentResetPath(NavMeshAgent* a);
  bool AgentWarp(NavMeshAgent* a, Vector3 position, bool keepPath);
  void AgentMove(NavMeshAgent* a, Vector3 offset);
  float AgentRemainingDistance(const NavMeshAgent* a);
  bool AgentRemainingDistanceExceeds(const NavMeshAgent* a, float distance);
  NavMeshPathStatus AgentPathStatus(const NavMeshAgent* a) const;
  bool AgentHasPath(const NavMeshAgent* a) const;
  bool AgentOnMesh(const NavMeshAgent* a) const;
  Vector3 AgentPosition(const NavMeshAgent* a) const;
  Vector3 AgentVelocity(const NavMeshAgent* a, bool desired) const;

  /// `reportOffMesh` false: an agent the mesh does not reach waits quietly for its next warp.
  bool AddToCrowd(NavMeshAgent* a, bool reportOffMesh = true);
  void RemoveFromCrowd(NavMeshAgent* a);
  bool GrowCrowd();
  void ApplyAgentParams(NavMeshAgent* a);
  void UpdateAgents(float dt);
  void KeepBoundariesSmall(const std::vector<NavMeshAgent*>& slots);

  // Obstacles.
  void RegisterObstacle(NavMeshObstacle* o);
  void UnregisterObstacle(NavMeshObstacle* o);
  void Uncarve(NavMeshObstacle* o);
  /// Re-carves obstacles that moved or changed, then rebuilds the touched tiles.
  void SyncObstacles(bool checkMoves, float dt = 0);
  void FlushTiles();

  bool Install(const BakedNavData& data);
  void AfterInstall();
  bool EnsureReady();

  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
