#pragma once
// Baking: level triangles → the tile-cache layers the navigation mesh is made of, plus the
// cache file that keeps a bake between runs. Free of the runtime so tests and benchmarks can
// bake plain geometry.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

/// How the mesh is baked. Changing any field changes the cache key.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;   ///< [Limit: > 0] metres kept clear of walls
  float agentHeight = 2.0f;   ///< [Limit: > 0] metres of head room needed
  float agentClimb = 0.4f;    ///< [Limit: >= 0] metres of step the agent walks up
  float agentSlope = 45.0f;   ///< [Limit: 0..89] steepest walkable slope, degrees
  float cellSize = 0.2f;      ///< [Limit: > 0] horizontal voxel size, metres
  float cellHeight = 0.1f;    ///< [Limit: > 0] vertical voxel size, metres
  int tileSize = 32;          ///< [Limit: 8..200] tile edge in cells
  int minRegionArea = 8;      ///< [Limit: >= 0] smaller islands are dropped, cells
  float maxEdgeLength = 12.0f;  ///< [Limit: >= 0] longest polygon edge, metres
  float maxEdgeError = 1.3f;    ///< [Limit: >= 0] outline simplification, cells
  /// Empty when usable, else a message naming the bad field.
  std::string Validate() const;
};

/// Triangles in world space; each triangle is walkable (floors, ramps: up-facing parts under
/// the slope limit walk) or a blocker (walls, props: solid, never walked on).
/// Triangle winding: cross(b - a, c - a) points out of the surface.
struct NavGeometry {
  std::vector<float> verts;            ///< x, y, z per vertex
  std::vector<int> tris;               ///< three vertex indices per triangle
  std::vector<unsigned char> walkable; ///< per triangle: 1 walkable surface, 0 blocker
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool isWalkable);
  int triangleCount() const { return static_cast<int>(tris.size() / 3); }
};

/// One bake: the grid it covers and one blob per tile-cache layer.
struct BakedNavData {
  uint64_t key = 0;             ///< hash of the geometry and settings it was baked from
  float bmin[3] = {0, 0, 0};    ///< world-space lower corner of the grid
  float bmax[3] = {0, 0, 0};    ///< world-space upper corner of the grid
  int tilesX = 0;               ///< [Limit: >= 0] tiles along x
  int tilesZ = 0;               ///< [Limit: >= 0] tiles along z
  std::vector<std::vector<unsigned char>> layers;  ///< tile-cache layer blobs
  bool empty() const { return layers.empty(); }
};

/// Key of a bake: geometry, walkable flags and every setting.
uint64_t NavBakeKey(const NavGeometry& geometry, const NavMeshBuildSettings& settings);

/// Rasterises the geometry tile by tile into tile-cache layers. false + message on failure;
/// geometry without walkable surface gives an empty bake and true.
bool BuildNavLayers(const NavGeometry& geometry, const NavMeshBuildSettings& settings, BakedNavData& out,
                    std::string* error = nullptr);

/// Writes a bake to `path` (through a temporary file, so a crash never leaves half a file).
bool SaveNavCache(const std::string& path, const BakedNavData& data);
/// Reads a bake saved for `key`; a missing, short, corrupt or other-key file answers false.
bool LoadNavCache(const std::string& path, uint64_t key, BakedNavData& out);

}  // namespace engine
