// The GLFW window backend; runs where a display exists (ctest runs it under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "test_scene.h"

using namespace engine;

namespace {

TEST(WindowBackend, OpensDrawsAndReadsBackTheFrame) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY (the xvfb ctest entry runs this)";
  Runtime rt;
  std::string error;
  auto rs = RenderSystem::Create({RenderBackend::Window, 480, 270, "window test", false, false, false}, &error);
  ASSERT_TRUE(rs) << error;
  EXPECT_EQ(rs->width(), 480);
  EXPECT_FALSE(rs->windowShouldClose());
  Camera* cam = render_test::BuildLevel();
  rs->RequestScreenshot("/tmp/hh_render_window.png");
  rt.Step(1.0f / 60);
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Done) << rs->screenshotMessage();
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(rs->ReadPixels(rgb));
  ASSERT_EQ(rgb.size(), size_t(480 * 270 * 3));
  // Top row sky (blue over red), the crate where the camera projects it (red over blue).
  EXPECT_GT(rgb[240 * 3 + 2], rgb[240 * 3]);
  Vector3 s = cam->WorldToScreenPoint({-4, 1.2f, 4.25f});
  size_t i = (static_cast<size_t>(269 - static_cast<int>(s.y)) * 480 + static_cast<size_t>(s.x)) * 3;
  EXPECT_GT(rgb[i], rgb[i + 2] + 30);
  rs.reset();
  RenderSettings::Reset();
  Input::Reset();
}

}  // namespace
