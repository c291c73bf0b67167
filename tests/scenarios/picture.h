#pragma once
// Pictures the executable wrote, read back for the screenshot checks, and the run that writes
// them. The including test includes <stb/stb_image.h> first, with STB_IMAGE_IMPLEMENTATION:
// the header's implementation half has no guard of its own.
#include <algorithm>
#include <string>

#include "scenario_run.h"

namespace scenario {

struct Pixel {
  int r, g, b;
};

class Picture {
 public:
  explicit Picture(const std::string& path) { data_ = stbi_load(path.c_str(), &w_, &h_, &n_, 3); }
  ~Picture() { stbi_image_free(data_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return data_ != nullptr; }
  int w() const { return w_; }
  int h() const { return h_; }
  Pixel At(int x, int y) const {
    const unsigned char* p = data_ + (static_cast<size_t>(y) * w_ + x) * 3;
    return {p[0], p[1], p[2]};
  }
  /// Pixels in a box (pixels from the top-left) that pass `pred`.
  template <class P>
  int Count(int x0, int y0, int x1, int y1, P pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) n += pred(At(x, y));
    return n;
  }
  /// Average over a box given in fractions of the image.
  Pixel Mean(float x0, float y0, float x1, float y1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = static_cast<int>(y0 * h_); y < static_cast<int>(y1 * h_); ++y)
      for (int x = static_cast<int>(x0 * w_); x < static_cast<int>(x1 * w_); ++x) {
        Pixel p = At(x, y);
        r += p.r, g += p.g, b += p.b, ++n;
      }
    return n ? Pixel{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)} : Pixel{0, 0, 0};
  }

 private:
  unsigned char* data_ = nullptr;
  int w_ = 0, h_ = 0, n_ = 0;
};

/// The executable run with `args`, its output (stderr too) in `out`; the exit status.
inline int RunHidehunt(const std::string& args, std::string& out) {
  Result r = RunGame(args);
  out += r.out;
  return r.status;
}

}  // namespace scenario
