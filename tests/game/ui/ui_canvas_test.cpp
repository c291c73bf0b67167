// The screen base and the small pieces the screens are built of.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "game/ui/force_bar.h"
#include "game/ui/ui_canvas.h"
#include "game/ui/ui_image_fill.h"
#include "game/ui/ui_level_info.h"
#include "game/ui/ui_main_lobby.h"

namespace game {
namespace {

// Checks the rules of the screen base on two screens in one UiSystem, then some small pieces by
// plain calls with edge values. Show on a UICanvas drives its canvas: the tests read showSerial
// for the order in front, shown() for visibility, and a log of the system's screenShown signal for
// real transitions. The UiSystem owns both canvases; a and b only point at them, and SetUp must
// attach the screens before a test shows them.
struct Screens : ::testing::Test {
  engine::UiSystem ui;
  engine::Canvas* a = ui.Add(std::make_unique<engine::Canvas>("A"));
  engine::Canvas* b = ui.Add(std::make_unique<engine::Canvas>("B"));
  UICanvas sa, sb;
  std::vector<std::string> log;
  // Declared last, so it is destroyed first, while the log it writes to and the UiSystem it
  // listens to still exist.
  engine::Subscription sub = ui.screenShown.Subscribe([this](const std::string& n, bool on) {
    log.push_back(n + (on ? "+" : "-"));
  });
  void SetUp() override {
    sa.Attach(*a);
    sb.Attach(*b);
  }
};

TEST_F(Screens, ARepeatedOpenOnlyReSortsAndRunsNoCallback) {
  int opened = 0;
  sa.SetActionOpen([&] { ++opened; });
  // Two callbacks are pushed but one opening uses up one, so after the repeated Show one has run
  // and one is left.
  sa.SetActionOpen([&] { ++opened; });
  sa.Show(true, true);
  sb.Show(true, true);
  EXPECT_GT(b->showSerial, a->showSerial);
  sa.Show(true, true);  // again: to the front, nothing else
  EXPECT_GT(a->showSerial, b->showSerial);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(sa.OpenActionCount(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"A+", "B+"}));
  sa.isAutoSetSortingLayer = false;
  sb.Show(true, true);
  sa.Show(true, true);
  EXPECT_GT(b->showSerial, a->showSerial);  // not re-sorted when the screen says so
}

TEST_F(Screens, ClosingAClosedScreenDoesNothingAndKeepsItsCallbacks) {
  int closed = 0;
  sa.SetActionClose([&] { ++closed; });
  sa.Show(false, true);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(sa.CloseActionCount(), 1u);
  EXPECT_TRUE(log.empty());
  // A null callback is not stored, so the count stays at the one pushed above.
  sa.SetActionClose(nullptr);  // ignored
  EXPECT_EQ(sa.CloseActionCount(), 1u);
}

TEST_F(Screens, OneCallbackPerTransitionTheLatestPushedFirst) {
  std::vector<int> order;
  sa.SetActionOpen([&] { order.push_back(1); });
  sa.SetActionOpen([&] { order.push_back(2); });
  sa.SetActionClose([&] { order.push_back(10); });
  sa.Show(true, true);
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_TRUE(a->shown());
  sa.Show(false, true);
  EXPECT_EQ(order, (std::vector<int>{2, 10}));
  EXPECT_FALSE(a->shown());
  // Callbacks are taken from the top of a stack and used once: the first opening ran 2, and this
  // one runs the 1 beneath it. Closing has a stack of its own.
  sa.Show(true, true);
  EXPECT_EQ(order, (std::vector<int>{2, 10, 1}));
  // A screen that is neither disabled nor destroyed on closing is still hidden.
  sa.isDisableWhenClosed = false;
  sa.Show(false, true);
  EXPECT_FALSE(a->shown());
}

TEST(LevelInfo, TimeReadsWholeMinutesAndSeconds) {
  struct Case { float s; const char* text; } cases[] = {
      {65.4f, "01:05"}, {4.3f, "00:04"}, {0, "00:00"}, {59.99f, "00:59"}, {600, "10:00"}, {-3, "00:00"}, {NAN, "00:00"}};
  // Seconds are cut, not rounded: 59.99 reads 00:59. Negative and NaN times read 00:00.
  for (auto& k : cases) EXPECT_EQ(UILevelInfo::FormatTime(k.s), k.text) << k.s;
}

TEST(LevelInfo, TheHumansShareIsAnEmptyBarWhenTheLevelHasNobody) {
  EXPECT_FLOAT_EQ(UILevelInfo::HumanShare(0, 0), 0);  // once a division by zero
  // The share is the first count over the sum of both: 3 / (3 + 1) = 0.75.
  EXPECT_FLOAT_EQ(UILevelInfo::HumanShare(3, 1), 0.75f);
  EXPECT_FLOAT_EQ(UILevelInfo::HumanShare(0, 4), 0);
}

TEST(ImageFill, ChangesUnderAHundredthAreIgnoredOthersEase) {
  engine::Widget img(engine::WidgetKind::Image);
  img.fillAmount = 0;
  UIImageFill f;
  f.Bind(img);
  // 0.005 is less than a hundredth away from 0, so neither the value nor the bar moves.
  f.SetValue(0.005f, 1);
  EXPECT_EQ(f.value, 0);
  f.SetValue(0.5f, 1);
  // Half of the 1 s duration: the cubic gives 0.5 there, and half of the way from 0 to 0.5 is
  // 0.25. The step after it passes the end and stops exactly on the target.
  f.Step(0.5f);
  EXPECT_NEAR(img.fillAmount, 0.25f, 1e-4f);  // half way through a cubic in-out
  f.Step(0.6f);
  EXPECT_FLOAT_EQ(img.fillAmount, 0.5f);
  f.SetValue(2, 0);  // clamped, set at once
  EXPECT_FLOAT_EQ(img.fillAmount, 1);
}

TEST(ForceBarZones, FiveEqualZonesTheRightEndInTheLastAndOutsideClamped) {
  const int v[5] = {10, 20, 30, 40, 50};
  struct Case { float pos; int value; } cases[] = {{0, 10}, {99.9f, 10}, {100, 20}, {250, 30}, {499, 50},
                                                  {500, 50}, {-5, 10}, {1e9f, 50}, {NAN, 10}};
  // A bar of 500 has zones of 100, and a border belongs to the zone on its right: 99.9 gives 10,
  // 100 gives 20. At 500 the division would give a sixth zone, so it is held to the last. NaN
  // falls in the first.
  for (auto& k : cases) EXPECT_EQ(ForceBar::ValueAt(k.pos, 0, 500, v), k.value) << k.pos;
  EXPECT_EQ(ForceBar::ValueAt(10, 0, 0, v), 10);  // a bar of no length
}

TEST(Lobby, KeysShowAtMostThree) {
  struct Case { int keys, shown; } cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 3}, {-2, 0}};
  // The count is held between 0 and 3: 5 keys show 3, and -2 shows none.
  for (auto& k : cases) EXPECT_EQ(UiMainLobby::KeysShown(k.keys), k.shown) << k.keys;
}

}  // namespace
}  // namespace game
