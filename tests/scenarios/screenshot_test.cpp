// Pictures of the game taken by the executable: a level must read, not be a blank frame.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "picture.h"

namespace {

namespace fs = std::filesystem;

using scenario::Picture;
using scenario::Pixel;
using scenario::RunHidehunt;

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  /// Takes a picture at game second `at`; skips when no GL context can be made here.
  void Take(const std::string& extra, float at, const fs::path& png, bool headless = true) {
    std::string out;
    int st = RunHidehunt(std::string(headless ? "--headless " : "") + "--seed 4 --data-dir " + (dir / "d").string() + " " + extra + " --screenshot " +
                     png.string() + " --at " + std::to_string(at),
                 out);
    if (st == 2 && out.find("cannot open the renderer") != std::string::npos) GTEST_SKIP() << out;
    ASSERT_EQ(st, 0) << out;
    ASSERT_TRUE(fs::exists(png)) << out;
  }
  fs::path dir;
};

TEST_F(Screenshot, LobbyShowsTheLevelUnderItsSky) {
  fs::path png = dir / "lobby.png";
  Take("", 1.5f, png);
  Picture pic(png.string());
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic.w(), 1280);
  EXPECT_EQ(pic.h(), 720);
  // Not a blank or single-colour frame: many distinct colours.
  std::set<int> colours;
  for (int y = 0; y < pic.h(); y += 7)
    for (int x = 0; x < pic.w(); x += 7) {
      Pixel p = pic.At(x, y);
      colours.insert((p.r / 8) << 10 | (p.g / 8) << 5 | (p.b / 8));
    }
  EXPECT_GT(colours.size(), 40u);
  // The map camera looks down over the middle of the level: the floor is green there.
  Pixel floor = pic.Mean(0.45f, 0.46f, 0.55f, 0.52f);
  EXPECT_GT(floor.g, floor.r) << floor.r << "," << floor.g << "," << floor.b;
  EXPECT_GT(floor.g, floor.b);
  // The near wall runs across the lower middle: lighter than the floor, warm-grey.
  Pixel wall = pic.Mean(0.4f, 0.63f, 0.6f, 0.68f);
  EXPECT_GT(wall.r + wall.g + wall.b, floor.r + floor.g + floor.b);
  // Sky above the level: smooth, with no geometry in the top band.
  Pixel skyLeft = pic.Mean(0.3f, 0.0f, 0.35f, 0.05f), skyRight = pic.Mean(0.65f, 0.0f, 0.7f, 0.05f);
  EXPECT_NEAR(skyLeft.r, skyRight.r, 12);
  EXPECT_NEAR(skyLeft.g, skyRight.g, 12);
  EXPECT_NEAR(skyLeft.b, skyRight.b, 12);
}

TEST_F(Screenshot, PlayShowsSkyAboveAndFloorBelow) {
  fs::path png = dir / "play.png";
  Take("--autoplay", 8.0f, png);
  Picture pic(png.string());
  ASSERT_TRUE(pic.ok());
  // Sky is bluish at the top of the view.
  Pixel top = pic.Mean(0.4f, 0.0f, 0.6f, 0.08f);
  EXPECT_GT(top.b, top.r + 20) << top.r << "," << top.g << "," << top.b;
  // The level fills the lower half of the view: hardly a sky-coloured pixel there, and the
  // many colours of floor, walls, props, characters and shadows (a frame of sky alone, or of
  // one flat colour, fails both).
  int samples = 0, skyLike = 0;
  std::set<int> colours;
  for (int y = pic.h() / 2; y < pic.h(); y += 7)
    for (int x = 0; x < pic.w(); x += 7) {
      Pixel p = pic.At(x, y);
      ++samples;
      skyLike += p.b > p.g && p.b > p.r + 20;
      colours.insert((p.r / 8) << 10 | (p.g / 8) << 5 | (p.b / 8));
    }
  EXPECT_LT(skyLike * 10, samples) << skyLike << " of " << samples << " samples look like sky";
  EXPECT_GT(colours.size(), 40u);
  // The floor runs along the bottom edge: greenish across the width.
  Pixel bottom = pic.Mean(0.0f, 0.9f, 1.0f, 1.0f);
  EXPECT_GT(bottom.g, bottom.b) << bottom.r << "," << bottom.g << "," << bottom.b;
  EXPECT_GT(bottom.g, bottom.r) << bottom.r << "," << bottom.g << "," << bottom.b;
}

TEST_F(Screenshot, TheWindowDrawsTheSameLevel) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (./test runs the suite under Xvfb)";
  fs::path png = dir / "window.png";
  Take("", 1.5f, png, false);
  Picture pic(png.string());
  ASSERT_TRUE(pic.ok());
  Pixel floor = pic.Mean(0.45f, 0.46f, 0.55f, 0.52f);
  EXPECT_GT(floor.g, floor.r);
  EXPECT_GT(floor.g, floor.b);
}

}  // namespace

namespace {

/// Pixels in a box (pixels from the top-left) that pass `pred`.
template <class P>
int Count(const Picture& p, int x0, int y0, int x1, int y1, P pred) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(p.h(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.w(), x1); ++x) n += pred(p.At(x, y));
  return n;
}
bool White(Pixel c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool ButtonGreen(Pixel c) { return std::abs(c.r - 0x27) < 20 && std::abs(c.g - 0xa8) < 20 && std::abs(c.b - 0x44) < 20; }
bool CoinYellow(Pixel c) { return c.r > 200 && c.g > 170 && c.b < 110; }

}  // namespace

TEST_F(Screenshot, TheLobbyReadsInALandscapeAndAPortraitWindow) {
  // The layouts are written for 1280 x 720 and matched half way, so both sizes draw them at
  // one unit a pixel: the play button sits 110 px over the bottom edge, 340 x 100 px.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    fs::path png = dir / ("lobby" + std::to_string(w) + ".png");
    Take("--size " + std::to_string(w) + "x" + std::to_string(h), 1.6f, png);
    if (HasFatalFailure() || IsSkipped()) return;
    Picture p(png.string());
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.w(), w);
    ASSERT_EQ(p.h(), h);
    int cx = w / 2, top = h - 210;
    // The button's face, and text where its label "开始" is, and the play icon at its left.
    EXPECT_GT(Count(p, cx - 170, top, cx + 170, top + 100, ButtonGreen), 340 * 100 / 2);
    EXPECT_GT(Count(p, cx - 60, top + 20, cx + 120, top + 80, White), 300);
    EXPECT_GT(Count(p, cx - 150, top + 20, cx - 85, top + 80, White), 300);
    // Around the label nothing white leaks out: the text is where the layout puts it.
    EXPECT_LT(Count(p, cx - 170, top - 10, cx + 170, top, White), 20);
    // The coin icon of the top bar, in its own colour, in the top-right corner.
    EXPECT_GT(Count(p, w - 236, 14, w - 190, 66, CoinYellow), 60);
    // "关卡 1" in the level panel under the top bar.
    EXPECT_GT(Count(p, cx - 150, 84, cx + 150, 154, White), 150);
  }
}

namespace {
bool Near(Pixel c, int r, int g, int b, int tolerance = 24) {
  return std::abs(c.r - r) < tolerance && std::abs(c.g - g) < tolerance && std::abs(c.b - b) < tolerance;
}
}  // namespace

TEST_F(Screenshot, TheWheelStopsWithItsSlotsRoundItAndTheClockRunning) {
  // The spin button opens the wheel over the lobby; the free spin turns it for 3 s.
  fs::path script = dir / "wheel.txt";
  std::ofstream(script) << "until LOBBY 20\nwait 1.5\ntap UiMainLobby/btnLuckySpin\ntap LuckyWheel/btnFreeSpin\nwait 3.5\n"
                           "tap PopupRewardEndGame/btnClaim\nwait 30\n";  // this seed's spin wins an item
  fs::path mid = dir / "wheel_mid.png", stopped = dir / "wheel_stopped.png";
  Take("--script " + script.string(), 4.0f, mid);
  if (HasFatalFailure() || IsSkipped()) return;
  fs::remove_all(dir / "d");
  Take("--script " + script.string(), 7.0f, stopped);
  if (HasFatalFailure()) return;
  Picture a(mid.string()), b(stopped.string());
  ASSERT_TRUE(a.ok() && b.ok());
  // The wheel stands 75 units over the middle of the screen: its red hub there (round a star), its orange
  // disc and dark rim on the way out, the dimmed lobby beside it.
  const int cx = 640, cy = 360 - 75;
  for (const Picture* p : {&a, &b}) {
    EXPECT_GT(Count(*p, cx - 4, cy + 26, cx + 4, cy + 32, [](Pixel c) { return Near(c, 0xc0, 0x39, 0x2b); }), 30);
    EXPECT_GT(Count(*p, cx - 196, cy - 8, cx - 186, cy + 8, [](Pixel c) { return Near(c, 0xf2, 0xa3, 0x3a); }), 100);
    EXPECT_GT(Count(*p, cx - 208, cy - 8, cx - 202, cy + 8, [](Pixel c) { return Near(c, 0x7a, 0x3b, 0x12); }), 40);
    Pixel side = p->Mean(0.0f, 0.3f, 0.02f, 0.35f);
    EXPECT_LT(side.r + side.g + side.b, 200);
  }
  // Stopped, a slot stands straight under the pointer, in one of the slot colours; the cream
  // face shows between it and the hub.
  auto slotColour = [](Pixel c) {
    return Near(c, 0xe8, 0x4a, 0x5f) || Near(c, 0xff, 0xd1, 0x66) || Near(c, 0x06, 0xd6, 0xa0) || Near(c, 0x11, 0x8a, 0xb2);
  };
  EXPECT_GT(Count(b, cx - 40, cy - 140, cx - 26, cy - 124, slotColour), 150);
  EXPECT_GT(Count(b, cx + 26, cy - 140, cx + 40, cy - 124, slotColour), 150);
  EXPECT_TRUE(Near(b.At(cx, cy - 80), 0xff, 0xf1, 0xd0)) << b.At(cx, cy - 80).r;
  // Mid-spin the slots are elsewhere: the two pictures differ round the rim of slots.
  int differs = 0;
  for (int deg = 0; deg < 360; deg += 5) {
    float rad = static_cast<float>(deg) * 3.14159265f / 180.0f;
    int x = cx + static_cast<int>(132 * std::cos(rad)), y = cy - static_cast<int>(132 * std::sin(rad));
    Pixel pa = a.At(x, y), pb = b.At(x, y);
    if (std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b) > 60) ++differs;
  }
  EXPECT_GT(differs, 10);
  // The free spin's clock in the green button, white text on green.
  EXPECT_GT(Count(b, 370, 500, 610, 570, White), 200);
}

bool LoseRed(Pixel c) { return c.r > 190 && c.g < 110 && c.b < 100; }

TEST_F(Screenshot, TheLoseScreenShowsItsTitleAndTheReviveWindowAsARoundTimer) {
  // Seed 1 plays the tutorial as a monster who, standing still, runs out of time; four
  // seconds into the ten-second window the timer beside the revive button has swept 0.4
  // round clockwise from the top: the upper right is filled, the left half not yet.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    fs::path png = dir / ("lose" + std::to_string(w) + ".png");
    fs::path script = dir / "lose.txt";
    {
      std::FILE* f = std::fopen(script.c_str(), "w");
      std::fprintf(f, "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 200\nwait 4\nscreenshot %s\nquit\n",
                   png.c_str());
      std::fclose(f);
    }
    fs::remove_all(dir / "d");
    std::string out;
    int st = RunHidehunt("--headless --seed 1 --size " + std::to_string(w) + "x" + std::to_string(h) + " --data-dir " +
                             (dir / "d").string() + " --script " + script.string(),
                         out);
    if (st == 1 && out.find("no renderer") != std::string::npos) GTEST_SKIP() << out;
    ASSERT_EQ(st, 0) << out;
    Picture p(png.string());
    ASSERT_TRUE(p.ok());
    int cx = w / 2, cy = h / 2;
    // The title "失败" in red at the top of the panel.
    EXPECT_GT(Count(p, cx - 80, cy - 135, cx + 80, cy - 75, LoseRed), 300);
    // The timer: centred 196 px right of the middle, 25 px below it, 38 px in radius.
    int tx = cx + 196, ty = cy + 25;
    EXPECT_GT(Count(p, tx + 6, ty - 30, tx + 30, ty - 6, CoinYellow), 24 * 24 * 3 / 4) << "upper right";
    EXPECT_LT(Count(p, tx - 30, ty - 30, tx - 6, ty - 6, CoinYellow), 10) << "upper left";
    EXPECT_LT(Count(p, tx - 30, ty + 6, tx - 6, ty + 30, CoinYellow), 10) << "lower left";
    // Outside the circle, in the corner of its square, nothing of the sweep shows.
    EXPECT_LT(Count(p, tx + 36, ty - 42, tx + 42, ty - 36, CoinYellow), 3) << "outside the circle";
  }
}

TEST_F(Screenshot, TheShopPreviewWearsTheTappedSkinWithItsPetBeside) {
  // Skin 1 is the red hoodie and pet 1 the horse; the preview starts in the blue skin 0.
  fs::path script = dir / "shop.txt", png = dir / "shop.png";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_TRUE(f);
  std::string text = "until LOBBY 30\nwait 2\ntap UiMainLobby/btnSkin\ntap ShopCharacter/tabPet\n"
                     "tap ShopCharacter/pet1_btnView\ntap ShopCharacter/tabSkin\ntap ShopCharacter/skin1_btnView\n"
                     "wait 0.5\nscreenshot " + png.string() + "\nquit\n";
  fputs(text.c_str(), f);
  fclose(f);
  std::string out;
  int st = RunHidehunt("--headless --seed 4 --data-dir " + (dir / "d").string() + " --script " + script.string(), out);
  if (st == 1 && out.find("cannot open the renderer") != std::string::npos) GTEST_SKIP() << out;
  ASSERT_EQ(st, 0) << out;
  Picture p(png.string());
  ASSERT_TRUE(p.ok());
  // The preview panel: the left 42 % under the top bar, drawn by the preview's own camera.
  auto red = [](Pixel c) { return c.r > 150 && c.g < 110 && c.b < 110; };
  auto brown = [](Pixel c) { return c.r > c.g + 25 && c.g > c.b && c.r - c.b > 50 && c.r < 200; };
  auto stage = [](Pixel c) { return std::abs(c.r - 84) < 14 && std::abs(c.g - 115) < 14 && std::abs(c.b - 168) < 14; };
  int panelArea = 537 * 550;
  int stagePixels = Count(p, 0, 170, 537, 720, stage);
  EXPECT_GT(stagePixels, panelArea / 2) << "the stage's backdrop, not the level, fills the panel";
  int redPixels = Count(p, 0, 170, 537, 720, red);
  EXPECT_GT(redPixels, 1000) << "the figure wears the red hoodie";  // about 400 in the blue skin 0 (the pet)
  int petPixels = Count(p, 0, 170, 537, 720, brown);
  EXPECT_GT(petPixels, 1500) << "the horse stands beside it";
  // The skins tab is the lit one, and its items show their icons on their buttons.
  auto lit = [](Pixel c) { return std::abs(c.r - 59) < 14 && std::abs(c.g - 112) < 14 && std::abs(c.b - 217) < 14; };
  EXPECT_GT(Count(p, 723, 92, 878, 158, lit), 155 * 66 / 2);
  EXPECT_LT(Count(p, 558, 92, 713, 158, lit), 155 * 66 / 4);
  EXPECT_GT(Count(p, 607, 248, 891, 372, White), 300) << "skin 0's icon on its picture";
}

TEST_F(Screenshot, TheRoomOpensFromTheLobbyAndAnUpgradeChangesItsFloor) {
  fs::path before = dir / "room_before.png", after = dir / "room_after.png", script = dir / "room.txt";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    // No coins: the floor's button offers the video, which the stand-in pays half a second on.
    std::fprintf(f, "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnRoom\nwait 2\nscreenshot %s\ntap UiRoom/item1\nwait 1.5\nscreenshot %s\nquit\n",
                 before.c_str(), after.c_str());
    std::fclose(f);
  }
  std::string out;
  int st = RunHidehunt("--headless --seed 4 --data-dir " + (dir / "d").string() + " --script " + script.string(), out);
  if (st == 2 && out.find("cannot open the renderer") != std::string::npos) GTEST_SKIP() << out;
  if (st == 1 && out.find("no renderer") != std::string::npos) GTEST_SKIP() << out;
  ASSERT_EQ(st, 0) << out;
  Picture b(before.string()), a(after.string());
  ASSERT_TRUE(b.ok() && a.ok());
  // The room's back wall, blue-grey paint, fills the upper left (in the lobby that is sky and buttons).
  for (const Picture* p : {&b, &a}) {
    Pixel wall = p->Mean(0.15f, 0.3f, 0.4f, 0.45f);
    EXPECT_GT(wall.r, 150);
    EXPECT_GT(wall.b, wall.r);
    EXPECT_LT(wall.b - wall.r, 40);
  }
  // The floor right of the stool: light checked boards before, dark warm planks after.
  Pixel f0 = b.Mean(0.72f, 0.58f, 0.80f, 0.72f), f1 = a.Mean(0.72f, 0.58f, 0.80f, 0.72f);
  EXPECT_GT(f0.b, 70) << f0.r << "," << f0.g << "," << f0.b;
  EXPECT_GT(f0.r - f0.b, 20);
  EXPECT_LT(f1.b, f0.b - 25) << f1.r << "," << f1.g << "," << f1.b;
  EXPECT_GT(f1.r - f1.b, f0.r - f0.b + 25);
  // And the save holds the new look.
  std::string level;
  ASSERT_EQ(RunHidehunt("--data-dir " + (dir / "d").string() + " prefs get ItemRoom1", level), 0) << level;
  EXPECT_EQ(level.substr(0, 1), "1");
}
