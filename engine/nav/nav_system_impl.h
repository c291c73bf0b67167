#pragma once
// Inside of NavMeshSystem, shared by its source files.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/nav/nav_detail.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/nav/tile_build_arena.h"

namespace engine {

struct NavMeshSystem::Impl {
  Runtime* runtime = nullptr;
  int pathSearches = 0;  ///< findPath calls for agents' corridors
  int carves = 0;        ///< obstacles added to or removed from the tile cache
  bool smallBoundaries = true;  ///< agents without avoidance keep a one-polygon boundary
  bool snapInTarget = true;     ///< destinations over the agent's target polygon skip the nearest search
  int nearestSearches = 0;      ///< destination snaps that ran Detour's nearest-polygon search
  /// Changes whenever a tile is rebuilt or a mesh is installed or freed: a destination snapped
  /// before then may snap elsewhere now.
  unsigned meshVersion = 0;
  NavMeshBuildSettings settings;
  std::string cacheDir;
  // Recent bakes by key, newest last.
  std::list<std::shared_ptr<const BakedNavData>> memoryCache;
  uint64_t currentKey = 0;
  bool haveKey = false;
  float lastBakeMs = 0;
  bool lastFromCache = false;
  int bakes = 0;

  nav_detail::PassThroughCompressor compressor;
  nav_detail::TileBuildArena tileAlloc;
  nav_detail::AreaProcess meshProcess;
  dtNavMesh* mesh = nullptr;
  dtTileCache* tileCache = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  float meshMin[3] = {0, 0, 0};
  float meshMax[3] = {0, 0, 0};
  int tiles = 0;

  std::vector<NavMeshAgent*> agents;      // enabled agents, in the order they came
  std::vector<NavMeshAgent*> slots;       // crowd slot → agent
  std::vector<NavMeshObstacle*> obstacles;
  bool obstaclesDirty = false;            // an obstacle changed: sync before the next query
  bool tilesDirty = false;                // tile cache has work queued

  std::vector<dtPolyRef> polys;           // query scratch
  std::vector<float> straight;
  std::vector<unsigned char> straightFlags;
  std::vector<NavMeshAgent*> frameSlots;  // frame update scratch, kept to avoid allocating
  std::vector<Vector3> framePositions;

  Subscription loaded, unloaded;

  ~Impl() { FreeMesh(); }
  void FreeMesh() {
    ++meshVersion;
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    tileCache = nullptr;
    mesh = nullptr;
    capacity = 0;
    tiles = 0;
    slots.clear();
  }
};

/// Area mask → Detour filter (area i is flag 1 << i).
inline dtQueryFilter MaskFilter(int areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  f.setExcludeFlags(0);
  return f;
}

inline void ToDt(Vector3 v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 FromDt(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace engine
