// Pictures of the ads and the start-up bar as the executable draws them headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

/// The mean colour of a box given in fractions of the picture.
Rgb Mean(const fs::path& png, double x0, double y0, double x1, double y1) {
  int w = 0, h = 0, n = 0;
  unsigned char* d = stbi_load(png.c_str(), &w, &h, &n, 3);
  Rgb m;
  if (!d) return m;
  int count = 0;
  for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
    for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++count) {
      const unsigned char* p = d + (y * w + x) * 3;
      m.r += p[0], m.g += p[1], m.b += p[2];
    }
  stbi_image_free(d);
  if (count) m.r /= count, m.g /= count, m.b /= count;
  return m;
}

class AdPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-adpics-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Take(double at) {
    fs::path png = dir / ("at" + std::to_string(at) + ".png");
    auto r = scenario::RunGame("--headless --seed 4 --data-dir " + (dir / "d").string() + " --settings " +
                               std::string(HH_CONTENT_DIR) + "/settings_ads_on.json --screenshot " + png.string() +
                               " --at " + std::to_string(at));
    EXPECT_EQ(r.status, 0) << r.out;
    return png;
  }
  fs::path dir;
};

TEST_F(AdPictures, TheBarThenTheLaunchAdThenTheBannerUnderTheLobby) {
  // Half a second in: the bar is most of the way along its track, not at its end.
  fs::path bar = Take(0.5);
  Rgb filled = Mean(bar, 0.27, 0.6, 0.4, 0.62), track = Mean(bar, 0.72, 0.6, 0.74, 0.62);
  EXPECT_GT(filled.r, 200);
  EXPECT_GT(filled.g, 170);
  EXPECT_LT(filled.b, 120);
  EXPECT_LT(track.r, 80);

  // The app-open ad that the launch loads covers the lobby: its orange art on the card.
  fs::path ad = Take(3);
  Rgb art = Mean(ad, 0.31, 0.25, 0.4, 0.3);
  EXPECT_GT(art.r, 200);
  EXPECT_LT(art.b, 100);
  Rgb dimmed = Mean(ad, 0.02, 0.9, 0.1, 0.95);
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 120);

  // Then the lobby over a banner strip: dark at its ends, a white card in the middle.
  fs::path lobby = Take(6);
  Rgb stripEnd = Mean(lobby, 0.02, 0.94, 0.1, 0.99), card = Mean(lobby, 0.61, 0.925, 0.64, 0.935);
  EXPECT_LT(stripEnd.r + stripEnd.g + stripEnd.b, 100);
  EXPECT_GT(card.r + card.g + card.b, 600);
}

}  // namespace
