#pragma once
// Pieces shared by the baker and the runtime mesh; Recast/Detour types stay out of the
// public headers.
#include <cstring>

#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

namespace engine::nav_detail {

/// Poly flag every walkable polygon carries; query filters include it through the area mask.
constexpr unsigned short WALK_FLAG = 1;

/// Layers are small; storing them as they are keeps bakes and rebuilds simple and fast.
struct PassThroughCompressor final : dtTileCacheCompressor {
  int maxCompressedSize(const int bufferSize) override { return bufferSize; }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressed, int* compressedSize) override {
    if (bufferSize > maxCompressed) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
  }
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override {
    // The buffer also has room for region ids, which are built afterwards.
    if (compressedSize < 0 || compressedSize > maxBufferSize) return DT_FAILURE | DT_INVALID_PARAM;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    std::memset(buffer + compressedSize, 0, static_cast<size_t>(maxBufferSize - compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
  }
};

/// Tile-cache walkable polygons become area 0 ("Walkable") with the walk flag.
struct AreaProcess final : dtTileCacheMeshProcess {
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) {
      if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) {
        polyAreas[i] = 0;
        polyFlags[i] = WALK_FLAG;
      } else {
        polyFlags[i] = 0;
      }
    }
  }
};

inline int LayerHeaderSize() { return (static_cast<int>(sizeof(dtTileCacheLayerHeader)) + 3) & ~3; }

}  // namespace engine::nav_detail
