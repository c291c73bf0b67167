/*
 * Builds RGBA8 images in CPU memory and reads them back as Colors. The generators create a texture
 * and fill it through SetPixel, which drops out-of-range coordinates and quantises the channels;
 * bilinear reads go through GetPixel. Editing pixels leaves version_ alone, so code that changes
 * an already uploaded texture must call Apply() afterwards. The destructor passes the GPU record
 * to a hook installed from outside, which keeps graphics calls out of this code.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
void (*g_releaseHook)(const Texture2D::Gpu&) = nullptr;

// Clamping first keeps the cast in range, and rounding replaces truncation: 0.5 gives 127.5,
// stored as 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

// The same cell and seed give the same value in [0, 1]. Unsigned arithmetic makes the overflow
// well defined, and 24 bits are kept because a float holds such integers exactly.
float Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffffff) / float(0xffffff);
}
}  // namespace

void SetTextureReleaseHook(void (*hook)(const Texture2D::Gpu&)) { g_releaseHook = hook; }

// pixels_ is sized from the clamped members, so they must stay declared before it. The fill of 255
// starts the image opaque white.
Texture2D::Texture2D(int w, int h)
    : width_(std::clamp(w, 1, 4096)), height_(std::clamp(h, 1, 4096)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 255) {}

Texture2D::~Texture2D() {
  if (g_releaseHook && gpu.id) g_releaseHook(gpu);
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Rows are stored from y = 0 with four bytes per texel: in a 64-wide texture (2, 1) starts at
  // (64 + 2) * 4 = 264.
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  auto wrap = [&](int i, int n) {
    // The remainder of a negative index is negative in C++, hence the second step: -1 with n = 4
    // gives -1, then 3.
    return wrapMode == TextureWrapMode::Repeat ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
  };
  // Texel centres lie at half steps, so u = 0.125 on a width of 4 hits texel 0 exactly.
  float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  Color a = GetPixel(wrap(x0, width_), wrap(y0, height_)), b = GetPixel(wrap(x0 + 1, width_), wrap(y0, height_));
  Color c = GetPixel(wrap(x0, width_), wrap(y0 + 1, height_)), d = GetPixel(wrap(x0 + 1, width_), wrap(y0 + 1, height_));
  return Color::Lerp(Color::Lerp(a, b, tx), Color::Lerp(c, d, tx), ty);
}

std::shared_ptr<Texture2D> Texture2D::Solid(Color c, int size) {
  auto t = std::make_shared<Texture2D>(size, size);
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, c);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Checker(Color a, Color b, int cells, int size) {
  auto t = std::make_shared<Texture2D>(size, size);
  cells = std::max(cells, 1);
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) {
      int cx = x * cells / t->width(), cy = y * cells / t->height();
      t->SetPixel(x, y, ((cx + cy) & 1) ? b : a);
    }
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Gradient(Color bottom, Color top, int width, int height) {
  auto t = std::make_shared<Texture2D>(width, height);
  t->wrapMode = TextureWrapMode::Clamp;
  for (int y = 0; y < t->height(); ++y) {
    // Dividing by height - 1 lets the last row reach the top colour; a single row takes the bottom
    // one instead of dividing by zero.
    Color c = Color::Lerp(bottom, top, t->height() > 1 ? float(y) / (t->height() - 1) : 0.f);
    for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, c);
  }
  return t;
}

std::shared_ptr<Texture2D> Texture2D::Noise(Color a, Color b, int size, float scale, uint32_t seed) {
  auto t = std::make_shared<Texture2D>(size, size);
  int cells = std::max(1, static_cast<int>(scale));
  auto smooth = [](float v) { return v * v * (3 - 2 * v); };
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) {
      // Two octaves of value noise that tile across the texture.
      float sum = 0, amp = 0.65f;
      // The weights 0.65 and 0.35 add up to 1, so the sum stays within the range of the hash.
      for (int o = 0, c = cells; o < 2; ++o, c *= 2, amp = 0.35f) {
        float fx = float(x) * c / t->width(), fy = float(y) * c / t->height();
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        float tx = smooth(fx - ix), ty = smooth(fy - iy);
        // Wrapping the lattice index makes the far edge reuse column or row 0, which is what lets
        // the noise tile.
        auto h = [&](int i, int j) { return Hash(i % c, j % c, seed + o); };
        float v = Mathf::LerpUnclamped(Mathf::LerpUnclamped(h(ix, iy), h(ix + 1, iy), tx),
                                       Mathf::LerpUnclamped(h(ix, iy + 1), h(ix + 1, iy + 1), tx), ty);
        sum += v * amp;
      }
      t->SetPixel(x, y, Color::Lerp(a, b, sum));
    }
  return t;
}

std::shared_ptr<Texture2D> Texture2D::SoftCircle(int size) {
  auto t = std::make_shared<Texture2D>(size, size);
  t->wrapMode = TextureWrapMode::Clamp;
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x) {
      float dx = (x + 0.5f) / t->width() * 2 - 1, dy = (y + 0.5f) / t->height() * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      // Alpha is full up to half the radius and fades to 0 at the rim; corners, where d exceeds 1,
      // clamp to 0.
      float a = Mathf::Clamp01((1 - d) / 0.5f);
      t->SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
    }
  return t;
}

// Callers share one object, so an edit through one pointer shows up for the others.
std::shared_ptr<Texture2D> Texture2D::white() {
  static std::shared_ptr<Texture2D> t = Solid(Color::white());
  return t;
}

}  // namespace engine
