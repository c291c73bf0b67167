// Pictures of the reward popups taken by the executable: the chest popup that three keys open
// in the lobby reads in a landscape and a portrait window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "picture.h"

namespace {

namespace fs = std::filesystem;

using scenario::Picture;
using scenario::Pixel;
using scenario::RunHidehunt;

bool Near(Pixel c, int r, int g, int b, int tol = 20) {
  return std::abs(c.r - r) < tol && std::abs(c.g - g) < tol && std::abs(c.b - b) < tol;
}
bool White(Pixel c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool IconYellow(Pixel c) { return c.r > 200 && c.g > 170 && c.b < 110; }
bool ChestBrown(Pixel c) { return Near(c, 0x8e, 0x5a, 0x2b); }
bool ButtonGreen(Pixel c) { return Near(c, 0x27, 0xa8, 0x44); }

class PopupScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-popup-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PopupScreenshot, TheChestPopupShowsItsChestsKeysAndCloseButtonInBothWindows) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::string data = (dir / ("d" + std::to_string(w))).string(), out;
    ASSERT_EQ(RunHidehunt("--data-dir " + data + " prefs set KEY int 3", out), 0) << out;
    fs::path png = dir / ("chest" + std::to_string(w) + ".png");
    int st = RunHidehunt("--headless --seed 4 --data-dir " + data + " --size " + std::to_string(w) + "x" + std::to_string(h) +
                     " --screenshot " + png.string() + " --at 1.5",
                 out);
    if (st == 2 && out.find("cannot open the renderer") != std::string::npos) GTEST_SKIP() << out;
    ASSERT_EQ(st, 0) << out;
    Picture p(png.string());
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.w(), w);
    ASSERT_EQ(p.h(), h);
    // One layout unit a pixel in both windows: the 660 x 660 panel is centred.
    int cx = w / 2, cy = h / 2, top = cy - 330, bottom = cy + 330;
    // Nine closed chests of 180 x 110, three rows of three, each a brown face with the
    // yellow gift glyph in its middle and no glyph at its edges.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE("chest " + std::to_string(row * 3 + col));
        int x = cx - 200 + 200 * col, y = cy - 120 + 120 * row;
        EXPECT_GT(p.Count(x - 90, y - 55, x + 90, y + 55, ChestBrown), 180 * 110 / 2);
        EXPECT_GT(p.Count(x - 30, y - 30, x + 30, y + 30, IconYellow), 600);
        EXPECT_EQ(p.Count(x - 88, y - 53, x - 60, y + 53, IconYellow), 0);
      }
    // Three yellow keys in a row under the title, and the title's text above them.
    for (int k = 0; k < 3; ++k) EXPECT_GT(p.Count(cx - 85 + 60 * k, top + 70, cx - 35 + 60 * k, top + 120, IconYellow), 100) << k;
    EXPECT_GT(p.Count(cx - 100, top + 14, cx + 100, top + 64, IconYellow), 300);
    // The close button, green, its label "不,谢谢" in white on it.
    EXPECT_GT(p.Count(cx - 150, bottom - 108, cx + 150, bottom - 28, ButtonGreen), 300 * 80 / 2);
    EXPECT_GT(p.Count(cx - 60, bottom - 98, cx + 120, bottom - 38, White), 200);
    // Nothing of the refill or done buttons yet: no orange face beside it.
    EXPECT_LT(p.Count(cx - 270, bottom - 108, cx - 160, bottom - 28, [](Pixel c) { return Near(c, 0xe0, 0x8a, 0x1e); }), 10);
  }
}

}  // namespace
