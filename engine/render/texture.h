#pragma once
// RGBA8 textures made in code; the GPU copy is refreshed after Apply().
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture2D {
 public:
  /// Sizes are clamped to [1, 4096].
  Texture2D(int width, int height);
  ~Texture2D();
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode = FilterMode::Trilinear;    ///< sampling between texels
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;  ///< outside [0, 1] uv

  /// (0, 0) is the bottom-left texel; outside the texture is ignored / reads clear.
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  /// Bilinear read at uv in [0, 1] (wrapped per wrapMode).
  Color GetPixelBilinear(float u, float v) const;
  /// Marks the pixels changed so the next draw uploads them.
  void Apply() { ++version_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint32_t version() const { return version_; }

  // Generated textures.
  static std::shared_ptr<Texture2D> Solid(Color c, int size = 4);
  static std::shared_ptr<Texture2D> Checker(Color a, Color b, int cells = 8, int size = 64);
  /// Vertical gradient, bottom colour at y = 0.
  static std::shared_ptr<Texture2D> Gradient(Color bottom, Color top, int width = 4, int height = 64);
  /// Smooth value noise between two colours; `scale` is noise cells across the texture.
  static std::shared_ptr<Texture2D> Noise(Color a, Color b, int size = 128, float scale = 8, uint32_t seed = 1);
  /// A white disc with a soft edge (particles, blob shadows).
  static std::shared_ptr<Texture2D> SoftCircle(int size = 64);
  static std::shared_ptr<Texture2D> white();

  /// GPU handle, owned by the render backend.
  struct Gpu {
    uint32_t id = 0;
    uint32_t version = 0;  ///< pixel version last uploaded
    uint64_t context = 0;
  } gpu;

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint32_t version_ = 1;
};

void SetTextureReleaseHook(void (*hook)(const Texture2D::Gpu&));

}  // namespace engine
