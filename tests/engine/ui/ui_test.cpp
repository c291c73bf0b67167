/*
 * Loads small screens from JSON, sends pointer events or taps at them and checks clicks, layout,
 * visibility, error texts and what gets drawn. The usual path runs from Parse and LoadCanvas to
 * UiSystem, which owns the added canvases, and then to Show, layout and the pointer calls. Widgets
 * have no usable pixel rectangle until their canvas is shown and laid out, so positions are
 * fetched through Centre. Tests of scaling, layout and loading build a canvas directly, without
 * the UI system.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"

using namespace engine;

namespace {

nlohmann::json Parse(const char* s) { return nlohmann::json::parse(s); }

// A lobby with a play button and a joystick, and a popup whose dim background covers the screen.
const char* LOBBY = R"({"screen": "UiMainLobby", "widgets": [
  {"name": "panel", "type": "image", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "raycast": false,
   "children": [{"name": "btnHide", "type": "button", "anchor": [0.5, 0.2], "size": [300, 100],
                 "children": [{"name": "txtPlay", "type": "text", "text": "开始"}]}]},
  {"name": "joystickMovement", "type": "joystick", "anchor": [0, 0], "pivot": [0, 0], "pos": [40, 40], "size": [240, 240]},
  {"name": "lookArea", "type": "drag", "anchor": [1, 0], "pivot": [1, 0], "size": [600, 600]}]})";
// Unlike the lobby's panel, the dim image does not turn raycast off, so it takes the pointer
// wherever it covers the screen.
const char* POPUP = R"({"screen": "PopupDialogCanvas", "sortOrder": 10, "widgets": [
  {"name": "dim", "type": "image", "color": "#00000080", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  {"name": "btnClose", "type": "button", "anchor": [0.5, 0.8], "size": [80, 80]}]})";

// Holds both screens, with the lobby shown and the popup added but hidden. Clicks on the lobby
// button are counted through a subscription kept for the whole test.
struct Ui : ::testing::Test {
  UiSystem ui;
  Canvas* lobby = nullptr;
  Canvas* popup = nullptr;
  int clicks = 0;
  Subscription sub;
  void SetUp() override {
    // Input is reached through static functions, so state left by an earlier test is cleared
    // first.
    Input::Reset();
    std::string e;
    lobby = ui.Add(LoadCanvas(Parse(LOBBY), "lobby.json", e));
    popup = ui.Add(LoadCanvas(Parse(POPUP), "popup.json", e));
    ASSERT_TRUE(lobby && popup) << e;
    // This size equals the reference resolution, so one layout unit is one pixel in the pointer
    // tests.
    ui.SetScreenSize(1280, 720);
    ui.Show(*lobby, true);
    sub = ui.FindPath("UiMainLobby/btnHide")->onClick.Subscribe([this] { ++clicks; });
  }
  // Gives the middle of a widget in screen pixels. The path must exist, because the result is used
  // without a null check, and its screen must be shown for the layout to be up to date. The
  // raycast is made only for its side effect.
  Vector2 Centre(const char* path) {
    Widget* w = ui.FindPath(path);
    ui.Raycast({0, 0});  // lays the shown canvases out
    return w->screenRect().center();
  }
};

}  // namespace

TEST(CanvasScale, MatchesWidthOrHeightFromTheReference) {
  Canvas c("S");
  // At 0 the width decides, 720 / 1280 = 0.5625, and at 1 the height, 1280 / 720 = 1.78. At 0.5
  // the two are blended by their geometric mean, √(0.5625 × 1.78) = 1; a plain average would give
  // 1.17.
  struct Case { float match; int w, h; float scale; } cases[] = {
      {0.5f, 1280, 720, 1}, {0.5f, 2560, 1440, 2}, {0.5f, 720, 1280, 1},  // same area, either orientation
      {0, 720, 1280, 0.5625f}, {1, 720, 1280, 1280 / 720.0f}, {0, 640, 360, 0.5f}};
  for (auto& k : cases) {
    c.matchWidthOrHeight = k.match;
    EXPECT_NEAR(c.ScaleFactor(k.w, k.h), k.scale, 1e-4f) << k.match << " " << k.w << "x" << k.h;
  }
}

TEST(RectTransformLayout, AnchorsPivotAndSizeGivePixelsFromTheTopLeft) {
  Canvas c("S");
  c.matchWidthOrHeight = 0;
  auto w = std::make_unique<Widget>(WidgetKind::Image);
  w->rect.anchorMin = w->rect.anchorMax = {1, 1};  // top-right corner
  w->rect.pivot = {1, 1};
  w->rect.anchoredPosition = {-10, -20};
  w->rect.sizeDelta = {200, 50};
  // The parent takes ownership and w is empty afterwards, so the raw pointer returned here is the
  // way to reach the widget.
  Widget* corner = c.root().AddChild(std::move(w));
  auto s = std::make_unique<Widget>(WidgetKind::Image);
  s->rect.anchorMin = {0, 0};
  s->rect.anchorMax = {1, 0};  // stretched along the bottom
  s->rect.pivot = {0.5f, 0};
  s->rect.sizeDelta = {-40, 100};
  Widget* bar = c.root().AddChild(std::move(s));
  c.Layout(2560, 1440);  // twice the reference: every unit is two pixels
  // Layout y points up while screen y points down. The offset of -20 units therefore puts the top
  // edge 40 pixels below the top, and x is the right edge less 20 pixels of offset and 400 of
  // width.
  EXPECT_FLOAT_EQ(corner->screenRect().x, 2560 - 20 - 400);
  EXPECT_FLOAT_EQ(corner->screenRect().y, 40);
  EXPECT_FLOAT_EQ(corner->screenRect().w, 400);
  EXPECT_FLOAT_EQ(bar->screenRect().x, 40);
  // On a stretched axis sizeDelta is added to the anchored span: 1280 - 40 = 1240 units, or 2480
  // pixels, centred by the pivot with 40 left on each side.
  EXPECT_FLOAT_EQ(bar->screenRect().w, 2560 - 80);
  EXPECT_FLOAT_EQ(bar->screenRect().y, 1440 - 200);
}

TEST_F(Ui, APressAndReleaseOnAButtonClicksOnce) {
  Vector2 at = Centre("UiMainLobby/btnHide");
  ui.PointerDown(0, at);
  // The click belongs to the release, not the press, and the release has to land on the button as
  // well.
  EXPECT_EQ(clicks, 0);
  ui.PointerUp(0, at);
  EXPECT_EQ(clicks, 1);
  ui.PointerDown(0, at);
  ui.PointerUp(0, {5, 5});  // released away from it
  EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, TheTopmostWidgetTakesThePointerSoAPopupIsNeverClickedThrough) {
  ui.Show(*popup, true);
  Vector2 at = Centre("UiMainLobby/btnHide");
  ui.PointerDown(0, at);
  ui.PointerUp(0, at);
  EXPECT_EQ(clicks, 0);
  std::string cover;
  EXPECT_EQ(ui.Tap("UiMainLobby/btnHide", &cover), UiSystem::TapResult::Covered);
  EXPECT_EQ(cover, "PopupDialogCanvas/dim");
  EXPECT_EQ(clicks, 0);
  // A group that neither blocks nor is interactable lets the pointer through.
  popup->root().blocksRaycasts = false;
  popup->root().interactable = false;
  EXPECT_EQ(ui.Tap("UiMainLobby/btnHide"), UiSystem::TapResult::Clicked);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, APressThatStartsOnTheJoystickOrTheLookAreaNeverClicks) {
  Vector2 button = Centre("UiMainLobby/btnHide");
  for (const char* start : {"UiMainLobby/joystickMovement", "UiMainLobby/lookArea"}) {
    Vector2 from = Centre(start);
    ui.PointerDown(1, from);
    // Joystick and look area capture the pointer on press. Later moves and the release go to them,
    // even when the finger ends on the button.
    EXPECT_TRUE(ui.IsPointerCaptured(1)) << start;
    ui.PointerMove(1, button);
    ui.PointerUp(1, button);
    EXPECT_EQ(clicks, 0) << start;
  }
}

TEST_F(Ui, TheJoystickFeedsInputWhileHeldAndLetsGoOnRelease) {
  Widget* j = ui.FindPath("UiMainLobby/joystickMovement");
  Vector2 c = Centre("UiMainLobby/joystickMovement");
  ui.PointerDown(2, c);
  ui.PointerMove(2, c + Vector2(500, 0));  // far right: clamped to the unit disc
  // The widget's own value is read straight after a move, while Input is read after NewFrame, both
  // here and after the release.
  Input::NewFrame(0);
  EXPECT_NEAR(Input::GetJoystick("joystickMovement").value.x, 1, 1e-4f);
  EXPECT_NEAR(j->joystickValue.y, 0, 1e-4f);
  // Screen y grows downwards, so subtracting 60 moves the pointer up, and the joystick turns that
  // into a positive y.
  ui.PointerMove(2, c - Vector2(0, 60));  // up the screen is forward
  EXPECT_GT(j->joystickValue.y, 0.3f);
  ui.PointerUp(2, c);
  Input::NewFrame(0.1f);
  EXPECT_NEAR(Input::GetJoystick("joystickMovement").value.x, 0, 1e-6f);
}

TEST_F(Ui, ADisabledButtonTakesThePressButDoesNothing) {
  Widget* b = ui.FindPath("UiMainLobby/btnHide");
  b->interactable = false;
  EXPECT_EQ(ui.Tap("UiMainLobby/btnHide"), UiSystem::TapResult::NotInteractable);
  // The flag is inherited: the button's own is on again, but the root above it still blocks the
  // tap.
  lobby->root().interactable = false;  // a group above it
  b->interactable = true;
  EXPECT_EQ(ui.Tap("UiMainLobby/btnHide"), UiSystem::TapResult::NotInteractable);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Ui, PathsNameTheScreenThenTheWidgetWhateverTheNesting) {
  EXPECT_NE(ui.FindPath("UiMainLobby/txtPlay"), nullptr);  // two levels down in the layout
  // A path is the screen and one widget name, not the chain of parents, so panel/btnHide fails
  // although the button does sit in the panel. The root cannot be reached by the screen's name
  // either.
  for (const char* bad : {"UiMainLobby/nope", "Nope/btnHide", "UiMainLobby", "UiMainLobby/", "UiMainLobby/panel/btnHide",
                          "UiMainLobby/UiMainLobby"})
    EXPECT_EQ(ui.FindPath(bad), nullptr) << bad;
  EXPECT_EQ(ui.Tap("UiMainLobby/nope"), UiSystem::TapResult::Unknown);
  EXPECT_EQ(ui.Tap("PopupDialogCanvas/btnClose"), UiSystem::TapResult::Hidden);  // screen not shown
  ui.FindPath("UiMainLobby/panel")->SetActive(false);
  EXPECT_EQ(ui.Tap("UiMainLobby/btnHide"), UiSystem::TapResult::Hidden);  // a parent is off
}

TEST_F(Ui, ARepeatedShowOnlyReSortsAndHidingAHiddenScreenDoesNothing) {
  std::vector<std::pair<std::string, bool>> seen;
  // The lobby was shown in SetUp, before this subscription, so the list starts empty.
  auto s = ui.screenShown.Subscribe([&](const std::string& n, bool on) { seen.push_back({n, on}); });
  Canvas* other = ui.Add(std::make_unique<Canvas>("UiTop"));
  ui.Show(*other, true);
  ui.Show(*lobby, true);  // already shown: moves over UiTop, no event
  ui.Show(*popup, false);
  // Showing the lobby again gives it the higher serial without an event, so the only entry so far
  // is UiTop's. Hiding UiTop then adds the second.
  EXPECT_GT(lobby->showSerial, other->showSerial);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("UiTop"), true));
  ui.Show(*other, false);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(UiLayout, BadLayoutsNameTheFileTheScreenAndTheWidget) {
  // Each message is looked for as a part of the error, which lets the last two rows leave out the
  // file name. A nested widget is still named straight after its screen, as S/b shows.
  struct Case { const char* json; const char* message; } cases[] = {
      {R"([1])", "x.json: a screen layout must be a JSON object"},
      {R"({"widgets": []})", "x.json: the layout names no 'screen'"},
      {R"({"screen": "S", "widgets": [{"name": "a"}, {"name": "a"}]})", "x.json: S/a: the name is used twice"},
      {R"({"screen": "S", "widgets": [{"name": "a", "type": "slider"}]})", "x.json: S/a: unknown type 'slider'"},
      {R"({"screen": "S", "widgets": [{"name": "a", "children": [{"name": "b", "color": "red"}]}]})",
       "x.json: S/b: bad colour 'red'"},
      {R"({"screen": "S", "widgets": [{"name": "a", "size": [1]}]})", "x.json: S/a: 'size' must be [x, y]"},
      {R"({"screen": "S", "widgets": [{"name": "a", "fontSize": "big"}]})", "x.json: S/a: 'fontSize' has the wrong type"},
      {R"({"screen": "S", "widgets": [{"type": "image"}]})", "has no name"},
      {R"({"screen": "S", "referenceResolution": [0, 720]})", "referenceResolution must be positive"},
  };
  for (auto& k : cases) {
    std::string error;
    EXPECT_EQ(LoadCanvas(Parse(k.json), "x.json", error), nullptr) << k.json;
    EXPECT_NE(error.find(k.message), std::string::npos) << error;
  }
}

TEST(UiLayout, AMissingWidgetIsAContentErrorNamingScreenAndPathAndNeverANull) {
  std::string e;
  auto c = LoadCanvas(Parse(R"({"screen": "UiWin", "widgets": [{"name": "txtGold", "type": "text"}]})"), "w.json", e);
  ASSERT_TRUE(c) << e;
  EXPECT_EQ(&c->Require("txtGold", WidgetKind::Text), c->Find("txtGold"));
  EXPECT_TRUE(c->errors.empty());
  Widget& missing = c->Require("btnCollectGold", WidgetKind::Button);
  Widget& wrong = c->Require("txtGold", WidgetKind::Button);
  EXPECT_FALSE(missing.activeSelf());
  EXPECT_NE(&wrong, c->Find("txtGold"));
  ASSERT_EQ(c->errors.size(), 2u);
  EXPECT_NE(c->errors[0].find("UiWin/btnCollectGold is missing"), std::string::npos) << c->errors[0];
  EXPECT_NE(c->errors[1].find("UiWin/txtGold is not of the kind"), std::string::npos) << c->errors[1];
}

TEST(UiLayout, ColoursParseInTheirThreeForms) {
  Color c;
  ASSERT_TRUE(ParseColor("#ff8000", c));
  EXPECT_NEAR(c.g, 128 / 255.0f, 1e-5f);
  ASSERT_TRUE(ParseColor("#00000080", c));
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-5f);
  // c still holds the half alpha from the line before, so matching white also proves that the
  // short form sets alpha back to full.
  ASSERT_TRUE(ParseColor("#fff", c));
  EXPECT_EQ(c, Color::white());
  for (const char* bad : {"", "fff", "#ff", "#ggg", "#12345"}) EXPECT_FALSE(ParseColor(bad, c)) << bad;
}

TEST_F(Ui, DrawingScalesTextAndPutsLaterPanelsOverEarlierText) {
  Runtime rt;
  RenderConfig cfg;
  cfg.backend = RenderBackend::Null;
  cfg.width = 2560;
  cfg.height = 1440;
  auto rs = RenderSystem::Create(cfg);
  ASSERT_TRUE(rs);
  ui.Show(*popup, true);
  // Draw lays out for the render system's 2560 by 1440, not the 1280 by 720 given in SetUp, so the
  // scale here is 2.
  ui.Draw(*rs);
  rs->Render();
  const RenderSystem::TextCommand* play = nullptr;
  for (auto& t : rs->queuedText())
    if (t.text == "开始") play = &t;
  // An assertion, because the lines below use the pointer. It points into the queued text, so it
  // is read only before the next Draw.
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->pixelSize, 56);  // 28 units at twice the reference
  EXPECT_NEAR(play->x, 1280, 0.5f);  // centred in the button, which is centred on the screen
  int dimLayer = -1;
  // The dim is recognised by its full width and its alpha of 128 / 255, about 0.5; the limit of
  // 0.6 keeps opaque full-width rectangles out.
  for (auto& r : rs->queuedRects())
    if (r.w == 2560 && r.color.a < 0.6f) dimLayer = r.layer;
  EXPECT_GT(dimLayer, play->layer);  // the popup's dim covers the lobby's text
  ui.Show(*popup, false);
  ui.Draw(*rs);
  rs->Render();
  for (auto& r : rs->queuedRects()) EXPECT_FALSE(r.w == 2560 && r.color.a < 0.6f) << "a hidden screen drew";
}
