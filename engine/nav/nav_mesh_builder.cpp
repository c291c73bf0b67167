/*
 * Turns level triangles into tile-cache layer blobs with Recast, and stores such a bake in a
 * checksummed file. BuildNavLayers hashes its input into a key, checks it, then voxelises one tile
 * at a time and appends a blob per layer found. SaveNavCache writes that result as one flat byte
 * buffer, and LoadNavCache takes it back only if the checksum, magic, version and key match and
 * each layer header agrees with its blob. A caller computes NavBakeKey first, tries the load with
 * it, and bakes on false. Save and load must keep the same field order and sizes.
 */
#include "engine/nav/nav_mesh_builder.h"

#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/nav/nav_detail.h"

namespace engine {

namespace {

constexpr uint32_t CACHE_MAGIC = 0x564E4848;  // "HHNV"
constexpr uint32_t CACHE_VERSION = 1;
constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

// Folds n bytes into h, wrapping at 64 bits. Each call can continue from the last result, which is
// how the key chains several arrays. With n of 0 it returns h unchanged, so the null data() of an
// empty vector is not read.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * FNV_PRIME;
  return h;
}

// One overload per Recast type, so the same deleter serves the three unique_ptr kinds and an early
// return from the tile loop frees what was allocated so far.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcHeightfieldLayerSet* p) const { rcFreeHeightfieldLayerSet(p); }
};

void Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// Reports the first bad field only. The comparisons written as !(x > 0) also reject NaN, which a
// plain x <= 0 would let through.
std::string NavMeshBuildSettings::Validate() const {
  if (!(agentRadius > 0)) return "agentRadius must be > 0";
  if (!(agentHeight > 0)) return "agentHeight must be > 0";
  if (!(agentClimb >= 0)) return "agentClimb must be >= 0";
  if (!(agentSlope >= 0 && agentSlope < 90)) return "agentSlope must be in [0, 90)";
  if (!(cellSize > 0.01f)) return "cellSize must be > 0.01";
  if (!(cellHeight > 0.01f)) return "cellHeight must be > 0.01";
  if (tileSize < 8 || tileSize > 200) return "tileSize must be in [8, 200]";
  // A tile plus its border is stored in bytes.
  int border = static_cast<int>(std::ceil(agentRadius / cellSize)) + 3;
  // Layer headers keep widths in unsigned char. With the defaults the border is ceil(0.5 / 0.2) +
  // 3 = 6, giving 32 + 12 = 44 cells. At tileSize 200 a border of 27 still fits (254), one of 28
  // does not (256).
  if (tileSize + 2 * border > 255) return "tileSize plus the agent border exceeds 255 cells";
  if (agentHeight / cellHeight > 250 || agentClimb / cellHeight > 250) return "cellHeight too small for the agent";
  if (minRegionArea < 0 || !(maxEdgeLength >= 0) || !(maxEdgeError >= 0)) return "region and edge limits must be >= 0";
  return {};
}

// Adds three fresh vertices per triangle and shares none: the second call starts at base 3 and
// stores indices 3, 4, 5. The order a, b, c is kept, since the slope test reads the facing from
// it.
void NavGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool isWalkable) {
  int base = static_cast<int>(verts.size() / 3);
  for (Vector3 v : {a, b, c}) {
    verts.push_back(v.x);
    verts.push_back(v.y);
    verts.push_back(v.z);
  }
  tris.insert(tris.end(), {base, base + 1, base + 2});
  walkable.push_back(isWalkable ? 1 : 0);
}

// The version is hashed first, so raising CACHE_VERSION changes the keys as well as the file
// header. Floats are hashed by their bits and arrays in order, so the same triangles added in
// another order give another key.
uint64_t NavBakeKey(const NavGeometry& g, const NavMeshBuildSettings& s) {
  uint64_t h = Fnv(FNV_OFFSET, &CACHE_VERSION, sizeof CACHE_VERSION);
  const float fs[] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize,
                      s.cellHeight,  s.maxEdgeLength, s.maxEdgeError};
  h = Fnv(h, fs, sizeof fs);
  const int is[] = {s.tileSize, s.minRegionArea};
  h = Fnv(h, is, sizeof is);
  h = Fnv(h, g.verts.data(), g.verts.size() * sizeof(float));
  h = Fnv(h, g.tris.data(), g.tris.size() * sizeof(int));
  h = Fnv(h, g.walkable.data(), g.walkable.size());
  return h;
}

// The output is reset first and gets its key before the checks. After a failure it may still hold
// the key, bounds or layers of the tiles already done, so use it only when this returns true.
bool BuildNavLayers(const NavGeometry& g, const NavMeshBuildSettings& s, BakedNavData& out, std::string* error) {
  out = BakedNavData{};
  out.key = NavBakeKey(g, s);
  if (std::string bad = s.Validate(); !bad.empty()) {
    Fail(error, "NavMesh bake: " + bad);
    return false;
  }
  const int nv = static_cast<int>(g.verts.size() / 3);
  const int nt = g.triangleCount();
  if (g.walkable.size() != static_cast<size_t>(nt)) {
    Fail(error, "NavMesh bake: one walkable flag per triangle expected");
    return false;
  }
  // Must come before the bounds and Recast steps below, which index the vertex array without
  // checking.
  for (int idx : g.tris)
    if (idx < 0 || idx >= nv) {
      Fail(error, "NavMesh bake: triangle index out of range");
      return false;
    }
  // An infinite or NaN coordinate would spread into the bounds and then into the grid size, where
  // the conversion to int has no defined result.
  for (float f : g.verts)
    if (!std::isfinite(f)) {
      Fail(error, "NavMesh bake: vertex is not finite");
      return false;
    }
  if (std::find(g.walkable.begin(), g.walkable.end(), 1) == g.walkable.end()) return true;

  // false turns off Recast's logging and timers.
  rcContext ctx(false);
  // Walkable triangles walk where the slope allows; blockers stay solid but never walk.
  std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
  {
    // The slope test runs on a packed list of walkable triangles, and walkIndex maps its results
    // back. With flags 1, 0, 1 walkIndex is {0, 2}, so walkAreas[1] lands in areas[2] and triangle
    // 1 keeps the null area.
    std::vector<int> walkTris;
    std::vector<int> walkIndex;
    for (int i = 0; i < nt; ++i)
      if (g.walkable[static_cast<size_t>(i)]) {
        walkTris.insert(walkTris.end(), g.tris.begin() + i * 3, g.tris.begin() + i * 3 + 3);
        walkIndex.push_back(i);
      }
    std::vector<unsigned char> walkAreas(walkIndex.size(), RC_NULL_AREA);
    // Marks a triangle only when its normal points up more steeply than the slope limit. Others
    // keep the null area they start with, so a floor wound the wrong way does not walk.
    rcMarkWalkableTriangles(&ctx, s.agentSlope, g.verts.data(), nv, walkTris.data(),
                            static_cast<int>(walkIndex.size()), walkAreas.data());
    for (size_t i = 0; i < walkIndex.size(); ++i) areas[static_cast<size_t>(walkIndex[i])] = walkAreas[i];
  }

  // Blockers count toward the bounds too, so the grid also spans walls that reach beyond the
  // floor.
  rcCalcBounds(g.verts.data(), nv, out.bmin, out.bmax);
  int gw = 0, gh = 0;
  rcCalcGridSize(out.bmin, out.bmax, s.cellSize, &gw, &gh);
  // Rounds up so a partly filled last tile is kept: 100 m at 0.2 m is 500 cells, and (500 + 31) /
  // 32 gives 16 tiles.
  out.tilesX = (gw + s.tileSize - 1) / s.tileSize;
  out.tilesZ = (gh + s.tileSize - 1) / s.tileSize;
  // The product is taken in 64 bits so two large counts cannot overflow. LoadNavCache applies the
  // same limit, so change both together.
  if (static_cast<long long>(out.tilesX) * out.tilesZ > 16384) {
    Fail(error, "NavMesh bake: level too large for the tile grid");
    out.tilesX = out.tilesZ = 0;
    return false;
  }

  // Height and radius round up and climb rounds down, so voxels never grant more room or step than
  // asked. By default that is 20 cells of height, 4 of climb and 3 of radius, which keeps 0.6 m
  // clear for a 0.5 m agent.
  const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  const int walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
  const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  const int border = walkableRadius + 3;
  const int size = s.tileSize + border * 2;
  const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;

  // Per-triangle bounds on the ground plane, to pick each tile's triangles quickly.
  std::vector<float> triBounds(static_cast<size_t>(nt) * 4);
  for (int i = 0; i < nt; ++i) {
    float minx = INFINITY, minz = INFINITY, maxx = -INFINITY, maxz = -INFINITY;
    for (int k = 0; k < 3; ++k) {
      const float* v = &g.verts[static_cast<size_t>(g.tris[static_cast<size_t>(i * 3 + k)]) * 3];
      minx = std::min(minx, v[0]);
      maxx = std::max(maxx, v[0]);
      minz = std::min(minz, v[2]);
      maxz = std::max(maxz, v[2]);
    }
    float* b = &triBounds[static_cast<size_t>(i) * 4];
    b[0] = minx, b[1] = minz, b[2] = maxx, b[3] = maxz;
  }

  nav_detail::PassThroughCompressor comp;
  std::vector<int> tileTris;
  std::vector<unsigned char> tileAreas;
  for (int ty = 0; ty < out.tilesZ; ++ty) {
    for (int tx = 0; tx < out.tilesX; ++tx) {
      // The tile is widened by the border on each side, so erosion and the ledge filter see the
      // neighbours' geometry and do not treat the tile edge as a drop or a wall. By default tile 1
      // runs from 5.2 m to 14 m past the lower corner, around its own 6.4 m to 12.8 m.
      float bmin[3] = {out.bmin[0] + tx * tileWorld - border * s.cellSize, out.bmin[1],
                       out.bmin[2] + ty * tileWorld - border * s.cellSize};
      float bmax[3] = {out.bmin[0] + (tx + 1) * tileWorld + border * s.cellSize, out.bmax[1],
                       out.bmin[2] + (ty + 1) * tileWorld + border * s.cellSize};
      tileTris.clear();
      tileAreas.clear();
      for (int i = 0; i < nt; ++i) {
        const float* b = &triBounds[static_cast<size_t>(i) * 4];
        // Compares rectangles only, so a triangle may be taken that misses the tile; the
        // rasteriser clips it away. One lying across several tiles is taken by each of them.
        if (b[0] > bmax[0] || b[2] < bmin[0] || b[1] > bmax[2] || b[3] < bmin[2]) continue;
        tileTris.insert(tileTris.end(), g.tris.begin() + i * 3, g.tris.begin() + i * 3 + 3);
        tileAreas.push_back(areas[static_cast<size_t>(i)]);
      }
      // A tile without triangles adds no blob, so the number of layers says nothing about the grid
      // size.
      if (tileTris.empty()) continue;

      std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
      if (!solid || !rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, s.cellSize, s.cellHeight)) {
        Fail(error, "NavMesh bake: out of memory for the heightfield");
        return false;
      }
      if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, tileTris.data(), tileAreas.data(),
                                static_cast<int>(tileAreas.size()), *solid, walkableClimb)) {
        Fail(error, "NavMesh bake: rasterisation failed");
        return false;
      }
      // This filter makes low steps beside walkable ground walkable, so it runs before the two
      // that remove ledges and low ceilings. Run after them, it could bring back spans they had
      // cleared.
      rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
      rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
      rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

      std::unique_ptr<rcCompactHeightfield, HeightfieldDeleter> chf(rcAllocCompactHeightfield());
      if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf) ||
          !rcErodeWalkableArea(&ctx, walkableRadius, *chf)) {
        Fail(error, "NavMesh bake: compact heightfield failed");
        return false;
      }
      std::unique_ptr<rcHeightfieldLayerSet, HeightfieldDeleter> lset(rcAllocHeightfieldLayerSet());
      // Splits floors lying above one another into separate layers and cuts the border off again,
      // so a layer is tileSize cells wide.
      if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *lset)) {
        Fail(error, "NavMesh bake: layer build failed");
        return false;
      }
      // Layers past the first 255 are left out, which keeps tlayer within the range LoadNavCache
      // accepts.
      for (int i = 0; i < std::min(lset->nlayers, 255); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // Tile y and the miny and maxy cells below run along world z; height is in hmin and hmax.
        header.ty = ty;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
        std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas, layer.cons, &data,
                                                 &dataSize))) {
          Fail(error, "NavMesh bake: tile layer build failed");
          return false;
        }
        // Detour allocated the blob, so it is copied into our own vector and handed back through
        // dtFree.
        out.layers.emplace_back(data, data + dataSize);
        dtFree(data);
      }
    }
  }
  return true;
}

// Cache file: magic, version, key, grid, layer count, then (size, bytes) per layer, then a
// checksum of everything before it.
bool SaveNavCache(const std::string& path, const BakedNavData& d) {
  std::vector<unsigned char> buf;
  auto put = [&](const void* p, size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    buf.insert(buf.end(), c, c + n);
  };
  // Fields go out as raw memory in the machine's byte order, and the literal sizes must match the
  // field types and the reads in LoadNavCache.
  put(&CACHE_MAGIC, 4);
  put(&CACHE_VERSION, 4);
  put(&d.key, 8);
  put(d.bmin, sizeof d.bmin);
  put(d.bmax, sizeof d.bmax);
  put(&d.tilesX, 4);
  put(&d.tilesZ, 4);
  uint32_t count = static_cast<uint32_t>(d.layers.size());
  put(&count, 4);
  for (auto& l : d.layers) {
    uint32_t n = static_cast<uint32_t>(l.size());
    put(&n, 4);
    put(l.data(), l.size());
  }
  uint64_t sum = Fnv(FNV_OFFSET, buf.data(), buf.size());
  put(&sum, 8);

  // Written beside the target so the rename stays within one directory; until then an older cache
  // at path is untouched.
  std::string tmp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename, so buffered bytes are handed over
    // and the file is no longer held open.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

bool LoadNavCache(const std::string& path, uint64_t key, BakedNavData& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<unsigned char> buf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Without this, a file shorter than the checksum would make the size subtraction below wrap
  // round.
  if (buf.size() < 8) return false;
  uint64_t sum = 0;
  std::memcpy(&sum, buf.data() + buf.size() - 8, 8);
  size_t body = buf.size() - 8;
  if (Fnv(FNV_OFFSET, buf.data(), body) != sum) return false;
  size_t at = 0;
  // Refuses a read that would run past the body and leaves the position where it was, so the
  // checksum bytes are never taken for data.
  auto get = [&](void* p, size_t n) {
    if (at + n > body) return false;
    std::memcpy(p, buf.data() + at, n);
    at += n;
    return true;
  };
  uint32_t magic = 0, version = 0, count = 0;
  BakedNavData d;
  if (!get(&magic, 4) || !get(&version, 4) || magic != CACHE_MAGIC || version != CACHE_VERSION) return false;
  // The stored key must equal the caller's, so a bake of changed geometry or settings is turned
  // down before its layers are read.
  if (!get(&d.key, 8) || d.key != key) return false;
  if (!get(d.bmin, sizeof d.bmin) || !get(d.bmax, sizeof d.bmax) || !get(&d.tilesX, 4) || !get(&d.tilesZ, 4) ||
      !get(&count, 4))
    return false;
  if (d.tilesX < 0 || d.tilesZ < 0 || static_cast<long long>(d.tilesX) * d.tilesZ > 16384) return false;
  const size_t headerSize = static_cast<size_t>(nav_detail::LayerHeaderSize());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    // Guards both the copy below and the header read, which needs at least a header's worth of
    // bytes. A count that is too large ends here too, once the data runs out.
    if (!get(&n, 4) || n < headerSize || at + n > body) return false;
    std::vector<unsigned char> layer(buf.begin() + static_cast<long>(at), buf.begin() + static_cast<long>(at + n));
    at += n;
    // The tile cache trusts a layer's header, so check it against the blob it heads.
    dtTileCacheLayerHeader h;
    std::memcpy(&h, layer.data(), sizeof h);
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION) return false;
    if (h.tx < 0 || h.tx >= d.tilesX || h.ty < 0 || h.ty >= d.tilesZ || h.tlayer < 0 || h.tlayer > 255) return false;
    // Three bytes per cell follow the header: height, area and connections. A 32 by 32 layer
    // therefore needs exactly 3072 bytes after it.
    if (n != headerSize + static_cast<size_t>(h.width) * h.height * 3) return false;
    if (h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height) return false;
    d.layers.push_back(std::move(layer));
  }
  // Bytes left over after the last layer mean the count and contents disagree, so the file is
  // refused.
  if (at != body) return false;
  // The caller's data is replaced only here, so a failed load leaves it as it was.
  out = std::move(d);
  return true;
}

}  // namespace engine
