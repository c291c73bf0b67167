// The GLFW window backend; runs where a display exists (ctest runs it under xvfb-run).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/gl_context.h"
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
  // Multisampling is paid per pixel by a CPU rasteriser: such a window opens without it.
  std::string info = rs->rendererInfo();
  if (IsSoftwareRenderer(info.c_str())) {
    EXPECT_NE(info.find("no MSAA"), std::string::npos) << info;
  }
  rs.reset();
  RenderSettings::Reset();
  Input::Reset();
}

TEST(SoftwareRenderer, KnownByTheRendererString) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
  EXPECT_FALSE(IsSoftwareRenderer(nullptr));
}

}  // namespace
