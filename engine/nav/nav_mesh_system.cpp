/*
 * Turns level geometry into a tiled Detour mesh, answers position, ray and path queries on it, and
 * drives the per-frame step of obstacles and agents. Geometry and settings are hashed to a key;
 * the key finds a bake in memory or on disk, or a new one is built, and the result is installed as
 * tile cache, mesh and query object. Holes are then cut and agents rejoin, in that order. Two
 * dirty flags mark pending obstacle and tile work, which the queries settle before they read the
 * mesh. Each runtime has its own system, and its scene events start a rebake when the key changes.
 */
#include "engine/nav/nav_mesh_system.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_system_impl.h"

namespace engine {

namespace {

constexpr int MAX_OBSTACLES = 1024;
// Search nodes the query object may use for one path search; fixed when Install initialises the
// query.
constexpr int QUERY_NODES = 4096;
// Upper bound on the polygons one ray or path can return; the shared result buffers are sized from
// it.
constexpr int MAX_QUERY_POLYS = 1024;
constexpr size_t MEMORY_CACHE_SIZE = 8;
// Endpoints further than this from the mesh have no path (metres, per axis).
constexpr float PATH_SNAP[3] = {2.0f, 4.0f, 2.0f};
// Tighter than PATH_SNAP: a ray whose start finds no polygon in this box is reported as blocked on
// the spot.
constexpr float RAY_SNAP[3] = {0.5f, 2.0f, 0.5f};

// One system per runtime. A runtime owns the scene events, so a subscription that has gone
// stale tells that its runtime is gone even if a new one took the same address.
std::vector<std::unique_ptr<NavMeshSystem>>& Systems() {
  // Owns the systems; the runtimes get raw pointers only. Entries leave in Find, once their
  // runtime is gone.
  static std::vector<std::unique_ptr<NavMeshSystem>> systems;
  return systems;
}

// Smallest power of two that is at least v, and 1 for v of 1 or less: 5 gives 8, 8 gives 8.
int NextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
// Rounds up: 8 gives 3, 5 also gives 3, and 1 gives 0. Install passes powers of two, for which it
// is exact.
int Log2(int v) {
  int r = 0;
  while ((1 << r) < v) ++r;
  return r;
}

// Nearest polygon point to a source point, among the polygons in a box.
struct NearestQuery final : dtPolyQuery {
  const dtNavMeshQuery* q;
  const float* source;
  dtPolyRef best = 0;
  float bestDist = FLT_MAX;
  float bestPt[3] = {0, 0, 0};
  NearestQuery(const dtNavMeshQuery* query, const float* src) : q(query), source(src) {}
  // Detour hands over the polygons in batches, so the best result lives in the members and carries
  // across calls. Squared distances are enough for comparing; SamplePosition takes the root once
  // at the end.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float pt[3];
      if (dtStatusFailed(q->closestPointOnPoly(refs[i], source, pt, nullptr))) continue;
      float d = dtVdistSqr(pt, source);
      if (d < bestDist) {
        bestDist = d;
        best = refs[i];
        dtVcopy(bestPt, pt);
      }
    }
  }
};

}  // namespace

NavMeshSystem::NavMeshSystem() : impl_(std::make_unique<Impl>()) {}

// The runtime pointer may dangle once the runtime is gone, so it is used only while the
// subscription shows that the runtime still lives.
NavMeshSystem::~NavMeshSystem() {
  if (alive() && impl_->runtime) impl_->runtime->RemoveSystem(this);
}

bool NavMeshSystem::alive() const { return impl_->loaded.Active(); }

NavMeshSystem* NavMeshSystem::Find() {
  // Every agent getter asks: the last answer holds while its runtime is the current one and
  // alive (a system is only freed below, where the remembered one is forgotten first).
  static NavMeshSystem* last = nullptr;
  Runtime* rt = Runtime::Current();
  if (last && rt && last->impl_->runtime == rt && last->alive()) return last;
  last = nullptr;
  auto& all = Systems();
  // Frees the systems of dead runtimes. Their destructors see alive() false and so leave the
  // runtime pointer alone.
  all.erase(std::remove_if(all.begin(), all.end(), [](auto& s) { return !s->alive(); }), all.end());
  if (!rt) return nullptr;
  for (auto& s : all)
    if (s->impl_->runtime == rt) return last = s.get();
  return nullptr;
}

NavMeshSystem* NavMeshSystem::Get() {
  if (NavMeshSystem* s = Find()) return s;
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  std::unique_ptr<NavMeshSystem> sys(new NavMeshSystem());
  NavMeshSystem* raw = sys.get();
  raw->impl_->runtime = rt;
  // Gathers the sources of the scenes as they now stand and bakes only if the key differs from
  // that of the last successful bake. A scene load that adds no sources therefore costs a hash but
  // no bake. Settings are part of the key, so changed settings also take effect at the next scene
  // event.
  auto rebakeIfChanged = [raw] {
    NavGeometry geometry;
    for (NavMeshSource* src : raw->impl_->runtime->FindObjectsOfType<NavMeshSource>()) src->AppendTriangles(geometry);
    if (!raw->impl_->haveKey || NavBakeKey(geometry, raw->impl_->settings) != raw->impl_->currentKey)
      raw->BakeGeometry(geometry);
  };
  raw->impl_->loaded = rt->sceneLoadedEvent.Subscribe([rebakeIfChanged](Scene*, LoadSceneMode) { rebakeIfChanged(); });
  raw->impl_->unloaded = rt->sceneUnloadedEvent.Subscribe([rebakeIfChanged](Scene*) { rebakeIfChanged(); });
  rt->AddSystem(raw);
  // Moving the unique_ptr leaves the object where it is, so the raw pointer held by the runtime
  // and the two event handlers stays valid.
  Systems().push_back(std::move(sys));
  return raw;
}

bool NavMeshSystem::SetBuildSettings(const NavMeshBuildSettings& s) {
  if (std::string bad = s.Validate(); !bad.empty()) {
    Log::Error("NavMeshSystem: build settings refused: " + bad);
    return false;
  }
  // Stored only: no bake starts here. The next Bake or scene event picks the settings up.
  impl_->settings = s;
  return true;
}
const NavMeshBuildSettings& NavMeshSystem::buildSettings() const { return impl_->settings; }
void NavMeshSystem::SetCacheDirectory(const std::string& dir) { impl_->cacheDir = dir; }
const std::string& NavMeshSystem::cacheDirectory() const { return impl_->cacheDir; }
void NavMeshSystem::ClearMemoryCache() { impl_->memoryCache.clear(); }
bool NavMeshSystem::hasMesh() const { return impl_->query != nullptr; }
float NavMeshSystem::lastBakeMilliseconds() const { return impl_->lastBakeMs; }
bool NavMeshSystem::lastBakeFromCache() const { return impl_->lastFromCache; }
int NavMeshSystem::bakeCount() const { return impl_->bakes; }
int NavMeshSystem::tileCount() const { return impl_->tiles; }
int NavMeshSystem::crowdCapacity() const { return impl_->capacity; }
dtNavMesh* NavMeshSystem::detourNavMesh() const { return impl_->mesh; }
int NavMeshSystem::pathSearchCount() const { return impl_->pathSearches; }
int NavMeshSystem::carveCount() const { return impl_->carves; }
void NavMeshSystem::SetSmallBoundaries(bool on) { impl_->smallBoundaries = on; }
int NavMeshSystem::nearestSearchCount() const { return impl_->nearestSearches; }
void NavMeshSystem::SetSnapInTarget(bool on) { impl_->snapInTarget = on; }
void NavMeshSystem::SetPooledTileBuilds(bool on) { impl_->tileAlloc.SetPooled(on); }
long NavMeshSystem::tileBuildHeapAllocations() const { return impl_->tileAlloc.heapAllocations(); }
size_t NavMeshSystem::tileBuildScratchBytes() const { return impl_->tileAlloc.capacity(); }

int NavMeshSystem::agentsInCrowd() const {
  int n = 0;
  // A null slot is a free place in the crowd, so the count can be below crowdCapacity.
  for (auto* a : impl_->slots) n += a != nullptr;
  return n;
}

bool NavMeshSystem::Bake() {
  NavGeometry geometry;
  for (NavMeshSource* src : impl_->runtime->FindObjectsOfType<NavMeshSource>()) src->AppendTriangles(geometry);
  return BakeGeometry(geometry);
}

// Looks for a bake with the same key in memory, then on disk, and builds one only if both miss.
// Installing comes after that, and the bookkeeping and the return of obstacles and agents follow
// only on success.
bool NavMeshSystem::BakeGeometry(const NavGeometry& geometry) {
  auto start = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  const uint64_t key = NavBakeKey(geometry, m.settings);
  std::shared_ptr<const BakedNavData> data;
  bool fromCache = false;
  for (auto it = m.memoryCache.begin(); it != m.memoryCache.end(); ++it)
    if ((*it)->key == key) {
      data = *it;
      // Taken out here and pushed to the back after a successful install, which keeps the list
      // ordered by last use. If the entry does not install, it is already gone from the cache.
      m.memoryCache.erase(it);
      fromCache = true;
      break;
    }
  char fileName[40];
  // The 16 hex digits make a name of 28 characters, which fits the buffer with its terminator.
  std::snprintf(fileName, sizeof fileName, "navmesh_%016" PRIx64 ".nav", key);
  const std::string path = m.cacheDir.empty() ? std::string() : (std::filesystem::path(m.cacheDir) / fileName).string();
  if (!data && !path.empty()) {
    auto loaded = std::make_shared<BakedNavData>();
    if (LoadNavCache(path, key, *loaded)) {
      data = loaded;
      fromCache = true;
    }
  }
  // Builds from the geometry and leaves the result in `data`. Failing to write the cache file is
  // only a warning, since the bake in memory is complete without it.
  auto build = [&]() -> bool {
    auto built = std::make_shared<BakedNavData>();
    std::string error;
    if (!BuildNavLayers(geometry, m.settings, *built, &error)) {
      Log::Error(error);
      return false;
    }
    data = built;
    if (!path.empty()) {
      std::error_code ec;
      // The error_code overload does not throw; a folder that could not be made shows up as a
      // failed save on the next line.
      std::filesystem::create_directories(m.cacheDir, ec);
      if (!SaveNavCache(path, *built)) Log::Warning("NavMesh bake: could not write the cache file " + path);
    }
    return true;
  };
  bool ok = data ? true : build();
  if (ok && !Install(*data)) {
    // A stored bake that does not install is not trusted: bake afresh once.
    ok = fromCache && build() && Install(*data);
    fromCache = false;
    if (!ok) Log::Error("NavMesh bake: the navigation mesh could not be built");
  }
  if (ok) {
    // The front is the bake unused for longest. With eight stored, a ninth distinct one drops the
    // front.
    m.memoryCache.push_back(data);
    if (m.memoryCache.size() > MEMORY_CACHE_SIZE) m.memoryCache.pop_front();
    m.currentKey = key;
    m.haveKey = true;
    m.lastFromCache = fromCache;
    ++m.bakes;
    AfterInstall();
  }
  // Also counts the hashing, the carving and the agents' new path searches in AfterInstall, and is
  // set for failed bakes too.
  m.lastBakeMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ok;
}

// Agents and obstacles stay registered, so a later install can take them back in. Their crowd
// indices and tile-cache references point into what FreeMesh throws away and are reset first.
// Dropping the key makes the next scene event bake even if the geometry is the same.
void NavMeshSystem::Clear() {
  for (NavMeshAgent* a : impl_->agents) a->crowdIndex_ = -1;
  for (NavMeshObstacle* o : impl_->obstacles) o->ref_ = 0;
  impl_->FreeMesh();
  impl_->haveKey = false;
}

bool NavMeshSystem::Install(const BakedNavData& data) {
  Impl& m = *impl_;
  for (NavMeshAgent* a : m.agents) a->crowdIndex_ = -1;
  for (NavMeshObstacle* o : m.obstacles) o->ref_ = 0;
  m.FreeMesh();
  // No layers is a valid outcome, such as a scene without sources: the install succeeds and there
  // is no mesh.
  if (data.empty()) return true;
  const NavMeshBuildSettings& s = m.settings;
  const int layerCount = static_cast<int>(data.layers.size());
  // A 32-bit polygon reference shares 22 bits between tile and polygon index; Detour needs the
  // other 10 for the salt that tells stale references. 100 layers round up to 128 tiles, 7 bits,
  // which leaves 15 bits or 32768 polygons per tile. The limit of 14 tile bits still leaves 256
  // polygons per tile.
  const int tileBits = Log2(NextPow2(layerCount));
  if (tileBits > 14) {
    Log::Error("NavMesh bake: too many tiles for 32-bit polygon references");
    return false;
  }

  dtTileCacheParams tcp{};
  dtVcopy(tcp.orig, data.bmin);
  tcp.cs = s.cellSize;
  tcp.ch = s.cellHeight;
  tcp.width = s.tileSize;
  tcp.height = s.tileSize;
  tcp.walkableHeight = s.agentHeight;
  tcp.walkableRadius = s.agentRadius;
  tcp.walkableClimb = s.agentClimb;
  tcp.maxSimplificationError = s.maxEdgeError;
  tcp.maxTiles = NextPow2(layerCount);
  tcp.maxObstacles = MAX_OBSTACLES;
  dtNavMeshParams np{};
  dtVcopy(np.orig, data.bmin);
  // Tile size in metres, where the tile cache counts cells. Both grids share origin and tile size,
  // so a tile coordinate means the same place in each.
  np.tileWidth = static_cast<float>(s.tileSize) * s.cellSize;
  np.tileHeight = np.tileWidth;
  np.maxTiles = NextPow2(layerCount);
  np.maxPolys = 1 << (22 - tileBits);

  m.tileCache = dtAllocTileCache();
  m.mesh = dtAllocNavMesh();
  m.query = dtAllocNavMeshQuery();
  bool ok = m.tileCache && m.mesh && m.query &&
            dtStatusSucceed(m.tileCache->init(&tcp, &m.tileAlloc, &m.compressor, &m.meshProcess)) &&
            dtStatusSucceed(m.mesh->init(&np));
  for (int i = 0; ok && i < layerCount; ++i) {
    const auto& blob = data.layers[static_cast<size_t>(i)];
    // The tile cache takes ownership of its buffer and frees it with dtFree, while the baked data
    // is shared with the memory cache. Hence a copy from Detour's own allocator.
    auto* copy = static_cast<unsigned char*>(dtAlloc(blob.size(), DT_ALLOC_PERM));
    if (!copy) {
      ok = false;
      break;
    }
    std::memcpy(copy, blob.data(), blob.size());
    if (dtStatusFailed(m.tileCache->addTile(copy, static_cast<int>(blob.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
      // Ownership passes only when addTile succeeds, so a refused copy is freed here.
      dtFree(copy);
      ok = false;
    }
  }
  // Runs after all layers are in the tile cache, as one grid position can hold several layers
  // above each other and builds them together.
  for (int ty = 0; ok && ty < data.tilesZ; ++ty)
    for (int tx = 0; ok && tx < data.tilesX; ++tx)
      if (dtStatusFailed(m.tileCache->buildNavMeshTilesAt(tx, ty, m.mesh))) ok = false;
  ok = ok && dtStatusSucceed(m.query->init(m.mesh, QUERY_NODES));
  if (!ok) {
    m.FreeMesh();
    return false;
  }
  // Room for the corners of the longest path any query or agent corridor holds (a corridor
  // holds at most 256 polygons), made once instead of grown in play.
  m.straight.reserve(static_cast<size_t>(MAX_QUERY_POLYS + 2) * 3);
  m.straightFlags.reserve(static_cast<size_t>(MAX_QUERY_POLYS + 2));
  // SamplePosition clips its search box to these bounds.
  dtVcopy(m.meshMin, data.bmin);
  dtVcopy(m.meshMax, data.bmax);
  m.tiles = layerCount;
  return true;
}

// The order matters: cutting holes rebuilds tiles and changes their polygon references, so holes
// go in before agents are placed and search their paths. Only agents that still want a path search
// again.
void NavMeshSystem::AfterInstall() {
  Impl& m = *impl_;
  if (!m.query) return;
  // Install has reset the obstacles' references, so they all need cutting into the new mesh.
  m.obstaclesDirty = true;
  SyncObstacles(false);
  FlushTiles();
  // Agents rejoin in the order they came, and carry on toward their destinations. One the
  // new mesh does not reach still stands where the last level left it (a pet or a survivor
  // kept for the next level): no fault of its own, it rejoins when it is next placed.
  std::vector<NavMeshAgent*> agents = m.agents;
  for (NavMeshAgent* a : agents) {
    if (!AddToCrowd(a, false)) continue;
    if (a->wantsPath_) AgentSetDestination(a, a->destination_);
  }
}

// Brings the mesh up to date before a query. Obstacles go first because cutting them can leave
// tiles to rebuild. False means there is no mesh to ask.
bool NavMeshSystem::EnsureReady() {
  if (impl_->obstaclesDirty) SyncObstacles(false);
  if (impl_->tilesDirty) FlushTiles();
  return impl_->query != nullptr;
}

void NavMeshSystem::FlushTiles() {
  Impl& m = *impl_;
  m.tilesDirty = false;
  if (!m.tileCache) return;
  ++m.meshVersion;
  // The tile cache sets this once no obstacle request or tile rebuild is left; the loop is bounded
  // so that it ends in any case.
  bool upToDate = false;
  // One tile per call; a handful of obstacles touch a handful of tiles.
  for (int i = 0; i < 4096 && !upToDate; ++i)
    if (dtStatusFailed(m.tileCache->update(0.0f, m.mesh, &upToDate))) break;
}

bool NavMeshSystem::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  hit.distance = Mathf::Infinity;
  if (!EnsureReady()) return false;
  // Written as a negated comparison so that a NaN distance is refused too. An infinite distance
  // passes and is cut to 1e7 below, which keeps the box arithmetic finite.
  if (!std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z) || !(maxDistance >= 0))
    return false;
  Impl& m = *impl_;
  const float src[3] = {source.x, source.y, source.z};
  // Clip the search box to the mesh so a huge distance stays cheap.
  float lo[3], hi[3], c[3], half[3];
  const float margin = m.settings.agentHeight + m.settings.cellSize;
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::max(src[i] - std::min(maxDistance, 1e7f), m.meshMin[i] - margin);
    hi[i] = std::min(src[i] + std::min(maxDistance, 1e7f), m.meshMax[i] + margin);
    // The box and the mesh bounds do not meet on this axis, so nothing can be in range.
    if (lo[i] > hi[i]) return false;
    c[i] = (lo[i] + hi[i]) * 0.5f;
    // The small extra keeps the box from being flat when maxDistance is 0.
    half[i] = (hi[i] - lo[i]) * 0.5f + 1e-4f;
  }
  dtQueryFilter filter = MaskFilter(areaMask);
  NearestQuery nq(m.query, src);
  m.query->queryPolygons(c, half, &filter, &nq);
  if (!nq.best) return false;
  float d = std::sqrt(nq.bestDist);
  // The box reaches further at its corners than maxDistance. With a distance of 1, a point 0.9
  // away on both x and z is inside the box but about 1.27 away, and is refused here.
  if (d > maxDistance) return false;
  hit.position = FromDt(nq.bestPt);
  hit.distance = d;
  hit.hit = true;
  unsigned char area = 0;
  m.mesh->getPolyArea(nq.best, &area);
  // Area index to mask bit: area 2 gives mask 4.
  hit.mask = 1 << area;
  return true;
}

// Returns true when something blocks the way and false when the target is reached. False also
// covers a missing mesh and a failed query, where the distance stays infinite.
bool NavMeshSystem::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  hit.distance = Mathf::Infinity;
  if (!EnsureReady()) return false;
  Impl& m = *impl_;
  dtQueryFilter filter = MaskFilter(areaMask);
  float s[3], e[3], start[3];
  ToDt(source, s);
  ToDt(target, e);
  dtPolyRef startRef = 0;
  m.query->findNearestPoly(s, RAY_SNAP, &filter, &startRef, start);
  if (!startRef) {
    // Off the mesh: blocked where it stands.
    hit.position = source;
    hit.distance = 0;
    hit.hit = true;
    return true;
  }
  float t = 0, normal[3] = {0, 0, 0};
  // This buffer is shared with CalculatePath, so its contents hold only until the next query.
  m.polys.resize(MAX_QUERY_POLYS);
  int npath = 0;
  if (dtStatusFailed(m.query->raycast(startRef, start, e, &filter, &t, normal, m.polys.data(), &npath, MAX_QUERY_POLYS)))
    return false;
  Vector3 from = FromDt(start);
  hit.mask = 1;
  // Detour leaves t at FLT_MAX when the ray meets no wall, so any value above 1 means the target
  // was reached.
  if (t > 1.0f) {
    hit.position = target;
    float h = 0;
    // Detour's ray runs in the horizontal plane and ignores the target's height, so the height is
    // read from the last polygon crossed.
    if (npath > 0 && dtStatusSucceed(m.query->getPolyHeight(m.polys[static_cast<size_t>(npath - 1)], e, &h)))
      hit.position.y = h;
    hit.distance = Vector3::Distance(from, hit.position);
    return false;
  }
  // t is the fraction of the way from the snapped start: 0.25 on a run of 8 metres stops after 2.
  // The straight line may pass above or below the ground, so the point is then pulled onto the
  // last polygon.
  Vector3 at = Vector3::LerpUnclamped(from, target, t);
  float p[3], onPoly[3];
  ToDt(at, p);
  if (npath > 0 && dtStatusSucceed(m.query->closestPointOnPoly(m.polys[static_cast<size_t>(npath - 1)], p, onPoly, nullptr)))
    at = FromDt(onPoly);
  hit.position = at;
  hit.normal = FromDt(normal);
  hit.distance = Vector3::Distance(from, at);
  hit.hit = true;
  return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// line through that chain to get the corners. The path stays without corners when it returns
// false.
bool NavMeshSystem::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (!EnsureReady()) return false;
  Impl& m = *impl_;
  dtQueryFilter filter = MaskFilter(areaMask);
  float s[3], e[3], sp[3], ep[3];
  ToDt(source, s);
  ToDt(target, e);
  dtPolyRef sref = 0, eref = 0;
  m.query->findNearestPoly(s, PATH_SNAP, &filter, &sref, sp);
  m.query->findNearestPoly(e, PATH_SNAP, &filter, &eref, ep);
  if (!sref || !eref) return false;
  m.polys.resize(MAX_QUERY_POLYS);
  int npolys = 0;
  dtStatus st = m.query->findPath(sref, eref, sp, ep, &filter, m.polys.data(), &npolys, MAX_QUERY_POLYS);
  if (dtStatusFailed(st) || npolys == 0) return false;
  // For a goal it cannot reach, Detour returns the way to the polygon it found closest to it. The
  // end point is then moved onto that polygon, so the corners end where the path does.
  bool partial = m.polys[static_cast<size_t>(npolys - 1)] != eref;
  if (partial) m.query->closestPointOnPoly(m.polys[static_cast<size_t>(npolys - 1)], ep, ep, nullptr);
  // Crossing from polygon to polygon adds at most one corner per shared edge, plus start and end:
  // 3 polygons give at most 4 corners, and there is room for 5.
  const int maxStraight = npolys + 2;
  m.straight.resize(static_cast<size_t>(maxStraight) * 3);
  m.straightFlags.resize(static_cast<size_t>(maxStraight));
  int n = 0;
  if (dtStatusFailed(m.query->findStraightPath(sp, ep, m.polys.data(), npolys, m.straight.data(), m.straightFlags.data(),
                                               nullptr, &n, maxStraight)) ||
      n == 0)
    return false;
  for (int i = 0; i < n; ++i) path.corners.push_back(FromDt(&m.straight[static_cast<size_t>(i) * 3]));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// Obstacles and tiles come before the agents, so that the crowd moves on the mesh as it stands
// this frame.
void NavMeshSystem::AfterRoutines() {
  SyncObstacles(true, Time::deltaTime());
  if (impl_->tilesDirty) FlushTiles();
  UpdateAgents(Time::deltaTime());
}

}  // namespace engine
