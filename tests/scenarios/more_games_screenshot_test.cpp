// The more-games panel as a player sees it at the end of a level: cards from the saved
// promotion list, their pictures from the creative cache, beside the end-of-level screen.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <set>

#include "scenario_run.h"

namespace fs = std::filesystem;

namespace {

// Rows are packed with no padding, so the stride is 64 * 3 bytes. The parent folders are made
// first because stb's writer only opens the file and creates no directories.
void SolidPng(const fs::path& path, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> px(64 * 36 * 3);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  fs::create_directories(path.parent_path());
  stbi_write_png(path.c_str(), 64, 36, 3, px.data(), 64 * 3);
}

// Single quotes keep the JSON's double quotes and braces literal in a shell. Nothing is escaped,
// so the text must hold no single quote itself.
std::string Shell(const std::string& s) { return "'" + s + "'"; }

TEST(MoreGamesScreenshot, TheEndOfALevelShowsTheCardsWithTheirPictures) {
  fs::path dir = fs::path(HH_BINARY_DIR) / "more_games_shot";
  // Clearing at the start keeps an old panel.png from passing for this run's; the folder stays
  // afterwards so a failed picture can be looked at.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // With short levels the script can reach END_GAME without making a move.
  scenario::CopyContentWithLevelTime(dir / "content", 4);
  fs::path data = dir / "d";
  // An earlier run's list and creatives: the panel needs no server to show them.
  nlohmann::json app = nlohmann::json::array();
  for (auto [pkg, id] : {std::pair{"com.maker.pink", 1}, std::pair{"com.maker.green", 2}})
    app.push_back({{"Version", 1}, {"Id", id}, {"PackageName", pkg}, {"Name", pkg}, {"Description", "d"},
                   {"Url", "https://store.example/?id=x"}, {"Creative", "http://127.0.0.1:9/none.png"}, {"Type", 0}});
  std::string list = nlohmann::json({{"App", app}}).dump();
  // The cache name is the package name followed by the list's Id, not its Version: green has
  // Version 1 and Id 2, hence "green2".
  SolidPng(data / "AppPromotion" / "Image" / "com.maker.pink1", 255, 0, 255);
  SolidPng(data / "AppPromotion" / "Image" / "com.maker.green2", 0, 255, 0);
  // Each command is its own run, so the data directory alone carries the values to the game. The
  // creative versions equal the list's Version, 1.
  for (const std::string& cmd : {"prefs set ZarvoPromoJsonCache text " + Shell(list),
                                 std::string("prefs set Promo.CreativeVersion.com.maker.pink int 1"),
                                 std::string("prefs set Promo.CreativeVersion.com.maker.green int 1")}) {
    auto r = scenario::RunGame("--data-dir " + data.string() + " " + cmd);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  fs::path shot = dir / "panel.png";
  std::ofstream(dir / "s") << "until LOBBY 30\nstart\nuntil END_GAME 120\nwait 2\nscreenshot " << shot.string() << "\nquit\n";
  auto r = scenario::RunGame("--headless --seed 2 --content " + (dir / "content").string() + " --data-dir " + data.string() +
                             " --script " + (dir / "s").string() + " --events " + (dir / "e.jsonl").string());
  ASSERT_EQ(r.status, 0) << r.out;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(px) << "no picture at " << shot;
  // The icons of the three cards, in the right-hand column, each sampled at its middle.
  auto at = [&](float fx, float fy) {
    // Three bytes a pixel, as stbi_load was asked for, whatever n says. At 1280 x 720, (0.88,
    // 0.27) is column 1126 of row 194. Fractions must stay below 1.
    const unsigned char* p = px + (static_cast<size_t>(fy * h) * static_cast<size_t>(w) + static_cast<size_t>(fx * w)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // A set, so card order doesn't matter and a third card may repeat a colour.
  std::set<std::string> seen;
  for (float y : {0.27f, 0.54f, 0.81f}) {
    auto c = at(0.88f, y);
    if (c[0] > 200 && c[1] < 60 && c[2] > 200) seen.insert("pink");
    if (c[0] < 60 && c[1] > 200 && c[2] < 60) seen.insert("green");
  }
  stbi_image_free(px);
  EXPECT_EQ(seen, (std::set<std::string>{"pink", "green"})) << "see " << shot;
  bool panelShown = false;
  // Or-ing keeps one showing counted even if a later event hides the panel.
  for (auto& e : scenario::Events(dir / "e.jsonl"))
    panelShown |= e["type"] == "screen" && e["screen"] == "MoreGamePanel" && e["shown"] == true;
  EXPECT_TRUE(panelShown);
}

}  // namespace
