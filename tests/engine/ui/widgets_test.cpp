// Fills, toggles, canvas groups and world-space canvases.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/font.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"

using namespace engine;

namespace {

// Drives the UI through canvases written as inline JSON and checks what comes out: rectangles and
// text queued for the renderer, or the results and events of taps. Load reports a failed parse
// with the loader's message and hands ownership to the caller, who passes it to UiSystem::Add and
// goes on with the raw pointer that returns. Tests change widget fields directly between draws or
// taps, so they also show that such changes take effect without loading the canvas again. Drawing
// tests share the Drawn fixture, whose 1280 x 720 screen puts the centre at (640, 360), the origin
// of most expected numbers.
std::unique_ptr<Canvas> Load(const char* text) {
  std::string e;
  auto c = LoadCanvas(nlohmann::json::parse(text), "test.json", e);
  EXPECT_TRUE(c) << e;
  return c;
}

// Pairs a UiSystem with a renderer on the Null backend, which still fills the rectangle and text
// queues the tests read. The size set here is baked into constants further down, such as 640, 260
// and 460, so changing it means changing those too.
struct Drawn : ::testing::Test {
  Runtime rt;
  std::unique_ptr<RenderSystem> rs;
  UiSystem ui;
  void SetUp() override {
    RenderConfig cfg;
    cfg.backend = RenderBackend::Null;
    cfg.width = 1280;
    cfg.height = 720;
    rs = RenderSystem::Create(cfg);
    ASSERT_TRUE(rs);
  }
  // Runs one whole frame: the UI queues its shapes, then the renderer processes them. The result
  // is a reference to the renderer's list, so a test that keeps it past another Draw takes a copy.
  const std::vector<OverlayRect>& Draw() {
    ui.Draw(*rs);
    rs->Render();
    return rs->queuedRects();
  }
};

/// The area of `rects` whose centres fall in the quadrant (sx, sy) of the 200 x 200 rect
/// centred on the screen, sx and sy being -1 or 1 (sy = 1 is the upper half on screen).
float QuadrantArea(const std::vector<OverlayRect>& rects, int sx, int sy) {
  float a = 0;
  for (auto& r : rects) {
    float cx = r.x + r.w * 0.5f - 640, top = r.y, bottom = r.y + r.h;
    // A rectangle belongs wholly to the side its centre is on; it is not split at the middle line.
    // This suits narrow strips, but one wide rectangle across the centre would count for one side
    // only.
    if ((cx > 0) != (sx > 0)) continue;
    // Rows grow downwards: the upper half runs from 260 to 360.
    float lo = sy > 0 ? 260.0f : 360.0f, hi = sy > 0 ? 360.0f : 460.0f;
    // Only the overlap with the chosen half counts, and max with 0 drops strips that miss it. A
    // strip 2 wide from y = 300 to 400 gives 2 * 60 = 120 to the upper half and 2 * 40 = 80 to the
    // lower.
    a += r.w * std::max(0.0f, std::min(bottom, hi) - std::max(top, lo));
  }
  return a;
}

}  // namespace

TEST_F(Drawn, ARadialFillSweepsClockwiseFromTheTopInsideItsCircle) {
  Canvas* c = ui.Add(Load(R"({"screen": "Timer", "referenceResolution": [1280, 720], "widgets": [
      {"name": "ring", "type": "image", "size": [200, 200], "fill": "radial", "fillAmount": 0.25}]})"));
  ui.Show(*c, true);
  Widget* ring = c->Find("ring");
  // About 7854 square pixels. A quarter of the full square would be 10000, a ratio of 1.27, so a
  // fill that spilled into the corners would fail the checks below.
  const float quarterDisc = 3.14159265f * 100 * 100 / 4;
  // One turn is fillAmount 1, so each 0.25 fills one more quarter, clockwise from the top. An
  // amount of 0.125 is 45 degrees, half of the upper right quarter; reversed, 0.25 sweeps the
  // other way and lands in the upper left.
  struct Case {
    float amount;
    bool reverse;
    float upRight, downRight, downLeft, upLeft;  ///< filled share of each quarter disc
  } cases[] = {
      {0.25f, false, 1, 0, 0, 0},   {0.5f, false, 1, 1, 0, 0},    {0.75f, false, 1, 1, 1, 0},
      {0.125f, false, 0.5f, 0, 0, 0}, {0.25f, true, 0, 0, 0, 1},   {1, false, 1, 1, 1, 1},
      {0, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ring->fillAmount = k.amount;
    ring->fillFromEnd = k.reverse;
    const auto& rects = Draw();
    // Strips make the edges a little rough.
    EXPECT_NEAR(QuadrantArea(rects, 1, 1) / quarterDisc, k.upRight, 0.06f) << k.amount << " up right";
    // The tolerance of 0.06 is about 471 of the 7854 square pixels.
    EXPECT_NEAR(QuadrantArea(rects, 1, -1) / quarterDisc, k.downRight, 0.06f) << k.amount << " down right";
    EXPECT_NEAR(QuadrantArea(rects, -1, -1) / quarterDisc, k.downLeft, 0.06f) << k.amount << " down left";
    EXPECT_NEAR(QuadrantArea(rects, -1, 1) / quarterDisc, k.upLeft, 0.06f) << k.amount << " up left";
  }
}

// The bar is 200 high and centred on y = 360, so it spans 260 to 460. A quarter is 50 high: 410 to
// 460 when filled from the bottom, 260 to 310 from the other end.
TEST_F(Drawn, AVerticalFillGrowsFromTheBottomOrFromTheTop) {
  Canvas* c = ui.Add(Load(R"({"screen": "Bar", "widgets": [
      {"name": "bar", "type": "image", "size": [100, 200], "fill": "vertical", "fillAmount": 0.25}]})"));
  ui.Show(*c, true);
  auto rects = Draw();
  // Must stop the test on a mismatch, because the next lines index the first rectangle.
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].h, 50);
  EXPECT_FLOAT_EQ(rects[0].y + rects[0].h, 460);  // the bottom edge of the bar
  c->Find("bar")->fillFromEnd = true;
  rects = Draw();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].y, 260);  // the top edge
}

// The "graphic" entry names a child whose active state follows isOn, from loading onwards. Taps go
// by "screen/widget" path and flip the value, while onValueChanged reports the new one.
TEST(Toggle, AClickFlipsItShowsItsCheckMarkAndReportsTheChange) {
  UiSystem ui;
  Canvas* c = ui.Add(Load(R"({"screen": "UISetting", "widgets": [
      {"name": "tglMusic", "type": "toggle", "size": [100, 60], "isOn": true, "graphic": "check",
       "children": [{"name": "check", "type": "text", "text": "on"}]}]})"));
  ui.Show(*c, true);
  Widget* t = c->Find("tglMusic");
  Widget* check = c->Find("check");
  EXPECT_TRUE(check->activeSelf());
  std::vector<bool> changes;
  auto sub = t->onValueChanged.Subscribe([&](bool on) { changes.push_back(on); });
  EXPECT_EQ(ui.Tap("UISetting/tglMusic"), UiSystem::TapResult::Clicked);
  EXPECT_FALSE(t->isOn);
  EXPECT_FALSE(check->activeSelf());
  ui.Tap("UISetting/tglMusic");
  EXPECT_TRUE(t->isOn);
  t->SetIsOn(true);  // no change, no event
  t->interactable = false;
  EXPECT_EQ(ui.Tap("UISetting/tglMusic"), UiSystem::TapResult::NotInteractable);
  EXPECT_TRUE(t->isOn);
  // Exactly two entries, one for each successful tap. The repeated SetIsOn(true) and the refused
  // tap would each show up here as an extra one.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));

  std::string e;
  // A graphic that names no widget fails the whole load, and the error text carries the path of
  // the toggle at fault.
  EXPECT_FALSE(LoadCanvas(nlohmann::json::parse(R"({"screen": "S", "widgets": [
      {"name": "t", "type": "toggle", "graphic": "nowhere"}]})"), "s.json", e));
  EXPECT_NE(e.find("S/t"), std::string::npos) << e;
}

TEST(CanvasGroup, OneThatDoesNotBlockLetsPointersThroughOneNotInteractableStillCatchesThem) {
  UiSystem ui;
  ui.SetScreenSize(1280, 720);
  Canvas* lobby = ui.Add(Load(R"({"screen": "UiMainLobby", "widgets": [
      {"name": "btnHide", "type": "button", "size": [300, 100]}]})"));
  // The group's anchors span the canvas, and its 600 x 300 cover lies over the whole 300 x 100
  // lobby button. Sort order 5 puts this canvas in front.
  Canvas* over = ui.Add(Load(R"({"screen": "Fading", "sortOrder": 5, "widgets": [
      {"name": "group", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
       "children": [{"name": "cover", "type": "button", "size": [600, 300]}]}]})"));
  ui.Show(*lobby, true);
  ui.Show(*over, true);
  int clicks = 0, coverClicks = 0;
  auto s1 = lobby->Find("btnHide")->onClick.Subscribe([&] { ++clicks; });
  auto s2 = over->Find("cover")->onClick.Subscribe([&] { ++coverClicks; });
  Widget* group = over->Find("group");
  // blocksRaycasts decides whether the group catches the pointer at all, interactable whether a
  // caught pointer does anything. So {true, false} swallows the tap and nobody is clicked, while
  // both rows with blocks false reach the lobby.
  struct Case {
    bool blocks, interactable;
    int lobbyClicks, coverClicks;
  } cases[] = {{true, true, 0, 1}, {false, true, 1, 0}, {true, false, 0, 0}, {false, false, 1, 0}};
  for (const Case& k : cases) {
    clicks = coverClicks = 0;
    group->blocksRaycasts = k.blocks;
    group->interactable = k.interactable;
    // The tap is aimed at the lobby button's place on screen, but whatever catches the pointer
    // there gets the click, which is how the cover's count can rise.
    ui.Tap("UiMainLobby/btnHide");
    EXPECT_EQ(clicks, k.lobbyClicks) << k.blocks << k.interactable;
    EXPECT_EQ(coverClicks, k.coverClicks) << k.blocks << k.interactable;
  }
}

TEST_F(Drawn, AWorldSpaceCanvasFollowsItsPointScalesWithDistanceAndNeverCatchesPointers) {
  Canvas* bar = ui.Add(Load(R"({"screen": "CooldownSprite", "referenceResolution": [200, 40], "widgets": [
      {"name": "cooldownBar", "type": "button", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}]})"));
  bar->renderMode = RenderMode::WorldSpace;
  bar->worldUnitsPerCanvasUnit = 0.01f;  // 2 m wide
  // A camera at the origin looking down +z with 100 pixels per metre at 1 m.
  ui.worldProjector = [](Vector3 p, Vector2& px, float& perMetre) {
    if (p.z <= 0.1f) return false;
    perMetre = 100 / p.z;
    px = {640 + p.x * perMetre, 360 - p.y * perMetre};
    return true;
  };
  int screenLines = 0;
  auto sub = ui.screenShown.Subscribe([&](const std::string&, bool) { ++screenLines; });
  ui.Show(*bar, true);
  EXPECT_EQ(screenLines, 0) << "a bar over a character is not a screen";
  // At 2 m there are 50 pixels per metre, so the centre is at 640 + 1 * 50 = 690 and the 2 m bar
  // is 100 wide. At 4 m the scale is 25, giving a centre of 665 and a width of 50.
  bar->worldPosition = {1, 0, 2};
  auto rects = Draw();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].x + rects[0].w * 0.5f, 690, 0.01f);
  EXPECT_NEAR(rects[0].w, 100, 0.01f);
  bar->worldPosition = {1, 0, 4};
  rects = Draw();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].w, 50, 0.01f) << "twice as far, half as wide";
  // This is the exact centre of the bar as last drawn, so a hit would be certain if world-space
  // canvases took part in raycasts.
  EXPECT_EQ(ui.Raycast({665, 360}), nullptr);
  EXPECT_EQ(ui.Tap("CooldownSprite/cooldownBar"), UiSystem::TapResult::Hidden);
  bar->worldPosition = {0, 0, -3};
  EXPECT_TRUE(Draw().empty()) << "behind the viewer";
  ui.Remove(bar);
  EXPECT_EQ(ui.FindCanvas("CooldownSprite"), nullptr);
}

TEST_F(Drawn, BestFitShrinksTextUntilItFitsItsRectAndWrappedTextStaysInsideIt) {
  Canvas* c = ui.Add(Load(R"({"screen": "PopupDialogCanvas", "widgets": [
      {"name": "one", "type": "text", "size": [200, 40], "fontSize": 40, "bestFit": true, "bestFitMin": 8,
       "text": "没有可以观看的视频, 请稍后再试"},
      {"name": "wrapped", "type": "text", "anchor": [0.5, 0.2], "size": [200, 120], "fontSize": 40, "bestFit": true,
       "wrap": true, "text": "没有可以观看的视频, 请稍后再试"},
      {"name": "short", "type": "text", "anchor": [0.5, 0.8], "size": [200, 60], "fontSize": 30, "bestFit": true,
       "text": "OK"}]})"));
  ui.Show(*c, true);
  Draw();
  std::shared_ptr<Font> font = Font::Named("");
  if (!font) GTEST_SKIP() << "no default font here";
  std::map<std::string, const RenderSystem::TextCommand*> drawn;
  // Two widgets share the same text, so the key gets "1" for a command with a wrap width and "0"
  // for one without. The pointers refer into the renderer's queue, so nothing may be drawn while
  // they are in use.
  for (auto& t : rs->queuedText()) drawn[t.text + std::to_string(t.maxWidth > 0)] = &t;
  const auto* one = drawn["没有可以观看的视频, 请稍后再试0"];
  const auto* wrapped = drawn["没有可以观看的视频, 请稍后再试1"];
  const auto* ok = drawn["OK0"];
  // Looking up a missing key in the map yields null, so this also catches text that was not drawn.
  ASSERT_TRUE(one && wrapped && ok);
  // Lays the text out again with the size and wrap width actually drawn, so the fit is checked
  // against the font and not against the UI's own arithmetic.
  auto measure = [&](const RenderSystem::TextCommand& t) {
    TextLayoutSettings st;
    st.pixelSize = t.pixelSize;
    st.maxWidth = t.maxWidth;
    return TextLayout::Measure(*font, t.text, st);
  };
  EXPECT_LT(one->pixelSize, 40);
  EXPECT_LE(measure(*one).x, 200.5f);
  // Wrapping already limits the width, so height is what decides the fit here.
  EXPECT_LE(measure(*wrapped).y, 120.5f);
  EXPECT_GT(wrapped->pixelSize, one->pixelSize) << "wrapping lets the same text stay larger";
  EXPECT_EQ(ok->pixelSize, 30) << "text that fits keeps its size";
}
