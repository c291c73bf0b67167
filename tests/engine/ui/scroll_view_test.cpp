// The paged scroll view driven by pointers as a player drives it, on a small layout: a
// 400-unit viewport over three pages, each with a button.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_layout.h"

using namespace engine;

namespace {

const char* SHOP = R"({"screen": "Shop", "widgets": [
  {"name": "view", "type": "drag", "anchor": [0.5, 0.5], "size": [400, 300], "children": [
    {"name": "content", "type": "group", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "size": [1200, 0],
     "children": [
       {"name": "page0", "children": [{"name": "btn0", "type": "button", "size": [120, 120]}]},
       {"name": "page1", "children": [{"name": "btn1", "type": "button", "size": [120, 120]}]},
       {"name": "page2", "children": [{"name": "btn2", "type": "button", "size": [120, 120]}]}]}]}]})";

struct ScrollView : ::testing::Test {
  UiSystem ui;
  Canvas* canvas = nullptr;
  PagedScrollView view;
  std::vector<int> events;
  int clicks = 0;
  Subscription pageSub, clickSub;
  void SetUp() override {
    Input::Reset();
    std::string e;
    canvas = ui.Add(LoadCanvas(nlohmann::json::parse(SHOP), "shop.json", e));
    ASSERT_TRUE(canvas) << e;
    ui.SetScreenSize(1280, 720);
    ui.Show(*canvas, true);
    view.Bind(*canvas->Find("view"), *canvas->Find("content"));
    view.SetPageCount(3);
    pageSub = view.pageChanged.Subscribe([this](int p) { events.push_back(p); });
    clickSub = canvas->Find("btn0")->onClick.Subscribe([this] { ++clicks; });
    ui.Raycast({0, 0});  // lays the canvas out
  }
  /// A press at the view's centre dragged `dx` pixels in steps, then released.
  void Drag(float dx, Vector2 from = {640, 360}) {
    ui.PointerDown(0, from);
    for (int i = 1; i <= 4; ++i) ui.PointerMove(0, {from.x + dx * i / 4, from.y});
    ui.PointerUp(0, {from.x + dx, from.y});
  }
  void Settle() {
    for (int i = 0; i < 120; ++i) view.Update(1.0f / 60);
  }
  bool Shown(const char* name) { return canvas->Find(name)->activeSelf(); }
};

}  // namespace

TEST_F(ScrollView, ADragPastTheThresholdTurnsOnePageAndSnapsThere) {
  EXPECT_EQ(view.pageWidth, 400);
  Drag(-100);  // 100 px at scale 1 is a quarter page: past the 15 % threshold
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_EQ(events, std::vector<int>{1});
  Settle();
  EXPECT_FLOAT_EQ(view.contentX(), -400);
  EXPECT_FALSE(Shown("page0"));
  EXPECT_TRUE(Shown("page1"));
  EXPECT_FALSE(Shown("page2"));
  Drag(150);
  Settle();
  EXPECT_EQ(view.currentPage(), 0);
  EXPECT_EQ(events, (std::vector<int>{1, 0}));
}

TEST_F(ScrollView, AShortDragSnapsBackAndTheEndsHoldWithoutAnEvent) {
  Drag(-40);  // a tenth of a page
  Settle();
  EXPECT_EQ(view.currentPage(), 0);
  EXPECT_FLOAT_EQ(view.contentX(), 0);
  Drag(300);  // past the first page: the content stretches, then comes back
  Settle();
  EXPECT_EQ(view.currentPage(), 0);
  EXPECT_FLOAT_EQ(view.contentX(), 0);
  view.SetPage(2, false);
  Drag(-300);
  Settle();
  EXPECT_EQ(view.currentPage(), 2);
  EXPECT_EQ(events, std::vector<int>{2});
}

TEST_F(ScrollView, ButtonsPageAndResetReturnsToTheFirstPageSilently) {
  view.Next();
  view.Next();
  view.Next();  // already on the last
  EXPECT_EQ(view.currentPage(), 2);
  EXPECT_EQ(events, (std::vector<int>{1, 2}));
  view.Previous();
  EXPECT_EQ(view.currentPage(), 1);
  view.ResetPosition();
  EXPECT_EQ(view.currentPage(), 0);
  EXPECT_FLOAT_EQ(view.contentX(), 0);
  EXPECT_TRUE(Shown("page0"));
  EXPECT_EQ(events.size(), 3u);
  // Fewer pages than children: the extra one never shows, even when dragged towards.
  view.SetPageCount(2);
  view.SetPage(5, false);
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_FALSE(Shown("page2"));
}

TEST_F(ScrollView, ADragStartedOnAnItemPagesInsteadOfClickingItButATapClicks) {
  ui.Raycast({0, 0});
  Vector2 onItem = canvas->Find("btn0")->screenRect().center();
  Drag(-120, onItem);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(view.currentPage(), 1);
  EXPECT_FALSE(canvas->Find("btn0")->pressed);
  view.SetPage(0, false);
  ui.Raycast({0, 0});
  ui.PointerDown(0, onItem);
  ui.PointerMove(0, {onItem.x + 4, onItem.y});  // a jitter under the threshold stays a press
  ui.PointerUp(0, {onItem.x + 4, onItem.y});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(view.currentPage(), 0);
}
