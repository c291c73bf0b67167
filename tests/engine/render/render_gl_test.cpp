// Renders a scene through the offscreen backend and checks the picture where things should be.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "tests/support/counting_new.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "test_scene.h"

using namespace engine;

namespace {

struct Image {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  Color At(int x, int y) const {  // y from the top
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
};

float Dist(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }
float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class OffscreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    LogCapture quiet;
    rs = RenderSystem::Create({RenderBackend::Offscreen, 640, 360, "test", false, false, false}, &error);
    if (!rs) GTEST_SKIP() << "no GL context here: " << error;
  }
  void TearDown() override {
    for (auto& line : glLog.Lines())
      EXPECT_EQ(line.text.find("GL error"), std::string::npos) << line.text;
    rs.reset();
    RenderSettings::Reset();
  }
  Image Render() {
    rt.Step(1.0f / 60);
    Image img{{}, rs->width(), rs->height()};
    EXPECT_TRUE(rs->ReadPixels(img.rgb));
    return img;
  }
  Runtime rt;
  std::unique_ptr<RenderSystem> rs;
  LogCapture glLog;  ///< GL errors of any frame are reported when pixels are read
};

TEST_F(OffscreenTest, LevelShowsSkyFloorAndShadedWalls) {
  Camera* cam = render_test::BuildLevel();
  rs->RequestScreenshot("/tmp/hh_render_level.png");
  Image img = Render();
  ASSERT_EQ(img.rgb.size(), size_t(640 * 360 * 3));
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Done) << rs->screenshotMessage();
  EXPECT_TRUE(std::filesystem::exists("/tmp/hh_render_level.png"));

  // Not blank, not one colour: many distinct colours.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < img.rgb.size(); i += 3 * 7)
    colours.insert(img.rgb[i] << 16 | img.rgb[i + 1] << 8 | img.rgb[i + 2]);
  EXPECT_GT(colours.size(), 50u);

  // The sky at the top rows: bluish and near the sky gradient, not the floor.
  Color top = img.At(320, 4);
  EXPECT_GT(top.b, top.r) << "top row should be sky blue";
  float nearestSky = 9;
  for (float t = 0; t <= 1.0f; t += 0.05f)
    nearestSky = std::min(nearestSky, Dist(top, Color::Lerp(render_test::SKY_HORIZON, render_test::SKY_TOP, t)));
  EXPECT_LT(nearestSky, 0.15f) << "top row should be on the sky's gradient";

  // The floor near the bottom centre: green dominates.
  Color floor = img.At(320, 350);
  EXPECT_GT(floor.g, floor.r);
  EXPECT_GT(floor.g, floor.b);
  EXPECT_LT(Dist(floor, render_test::FLOOR), 0.6f);

  // A wall face where the camera projects it: warm and lit differently from its neighbour face.
  auto pixelOf = [&](Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return img.At(static_cast<int>(s.x), img.h - 1 - static_cast<int>(s.y));
  };
  Color north = pixelOf({3, 2.0f, 14.7f});  // the north wall's inner face, facing the camera
  EXPECT_GT(north.r, north.b) << "the wall should read warm, not sky";
  EXPECT_LT(Dist(north, render_test::WALL), 0.7f);
  Color west = pixelOf({-14.7f, 2.0f, 6});  // the west wall's inner face, side-on to the camera
  EXPECT_GT(std::fabs(Luma(north) - Luma(west)), 0.03f) << "two wall faces should be shaded apart";
  // The crate is its own colour, distinct from the floor round it.
  Color crate = pixelOf({-4, 1.2f, 4.25f});
  EXPECT_GT(crate.r, crate.g + 0.1f);
}

TEST_F(OffscreenTest, AShadowsOnlyRendererIsLeftOutOfTheViewButKeepsItsShadow) {
  Camera* cam = render_test::BuildLevel();
  MeshRenderer* block = render_test::AddBox("Block", {6, 1, 2}, {1.5f, 2, 1.5f}, {0.8f, 0.2f, 0.8f, 1});
  Vector3 s = cam->WorldToScreenPoint({6, 1, 2});
  auto magenta = [&](const Image& img) {
    Color c = img.At(static_cast<int>(s.x), img.h - 1 - static_cast<int>(s.y));
    return c.r > c.g + 0.2f && c.b > c.g + 0.2f;
  };
  EXPECT_TRUE(magenta(Render()));
  block->shadowsOnly = true;
  Image shadowOnly = Render();
  EXPECT_FALSE(magenta(shadowOnly)) << "the camera sees past it";
  block->set_enabled(false);
  Image gone = Render();
  // Only the shadow tells the two apart.
  int differing = 0;
  for (int y = 0; y < gone.h; y += 2)
    for (int x = 0; x < gone.w; x += 2) differing += Dist(gone.At(x, y), shadowOnly.At(x, y)) > 0.1f;
  EXPECT_GT(differing, 30);
}

// The backend hands the shader compiler's resources back once its programs are linked; a
// system made after it has to compile and link them all again and draw the same picture.
TEST_F(OffscreenTest, ASystemMadeAfterAnotherCompilesItsProgramsAgainAndDrawsTheSamePicture) {
  render_test::BuildLevel();
  rs->DrawText("关卡 3", 20, 20, 48, Color::white());
  Image first = Render();
  rs.reset();
  std::string error;
  rs = RenderSystem::Create({RenderBackend::Offscreen, 640, 360, "test", false, false, false}, &error);
  ASSERT_TRUE(rs) << error;
  rs->DrawText("关卡 3", 20, 20, 48, Color::white());
  Image second = Render();
  EXPECT_EQ(second.rgb, first.rgb);
}

TEST_F(OffscreenTest, TextOverlayDrawsOverTheScene) {
  render_test::BuildLevel();
  Image before = Render();
  rs->DrawText("关卡 3", 20, 20, 48, Color::white());
  rs->DrawText("fps 60  钥匙不足", 630, 340, 14, {0.1f, 0.1f, 0.1f, 1}, TextAlignment::Right);
  rs->DrawRect(400, 20, 100, 50, {0, 0, 0, 1});
  rs->RequestScreenshot("/tmp/hh_render_text.png");
  Image after = Render();
  int changed = 0;
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 200; ++x) changed += Dist(before.At(x, y), after.At(x, y)) > 0.3f;
  EXPECT_GT(changed, 200) << "the text should cover pixels in its box";
  EXPECT_LT(Luma(after.At(450, 45)), 0.02f) << "the rectangle is drawn black";
  ASSERT_EQ(rs->queuedText().size(), 2u);
  EXPECT_EQ(rs->queuedText()[0].text, "关卡 3");
}

TEST_F(OffscreenTest, ScreenshotToABadPathReportsFailure) {
  render_test::BuildLevel();
  bool called = false, ok = true;
  LogCapture log;
  rs->RequestScreenshot("/nonexistent-dir/x.png", [&](bool success, const std::string&) {
    called = true;
    ok = success;
  });
  Render();
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Failed);
}

TEST_F(OffscreenTest, DrawingOnlyForScreenshotsDrawsTheFrameAShotWaitsForAndTheSamePicture) {
  render_test::BuildLevel();
  Image normal = Render();
  const int drawn = rs->framesDrawn();
  rs->SetDrawOnlyForScreenshots(true);
  for (int i = 0; i < 5; ++i) rt.Step(1.0f / 60);
  EXPECT_EQ(rs->framesDrawn(), drawn) << "no screenshot was waiting: nothing to draw";
  EXPECT_EQ(rs->drawCalls(), 0);
  const std::string path = "/tmp/hh_render_on_demand_" + std::to_string(::getpid()) + ".png";
  rs->RequestScreenshot(path);
  rt.Step(1.0f / 60);
  EXPECT_EQ(rs->framesDrawn(), drawn + 1);
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Done) << rs->screenshotMessage();
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
  rt.Step(1.0f / 60);
  EXPECT_EQ(rs->framesDrawn(), drawn + 1) << "the shot was taken: drawing stops again";
  // The picture of the frame drawn on demand is the one a normally drawn frame shows.
  Image again{{}, rs->width(), rs->height()};
  ASSERT_TRUE(rs->ReadPixels(again.rgb));
  EXPECT_EQ(again.rgb, normal.rgb);
}

TEST_F(OffscreenTest, RunTimeMeshUpdatesReachTheScreen) {
  render_test::BuildLevel();
  auto* go = GameObject::Create("Dynamic");
  auto mesh = std::make_shared<Mesh>("dyn");
  go->AddComponent<MeshFilter>()->mesh = mesh;
  auto* r = go->AddComponent<MeshRenderer>();
  r->set_sharedMaterial(Material::Create("Unlit", {1, 0, 1, 1}));
  Camera* cam = Camera::main();
  std::vector<Vector3> v = {{-1, 0.1f, 0}, {1, 0.1f, 0}, {1, 3, 0}, {-1, 3, 0}};
  std::vector<int> t = {0, 2, 1, 0, 3, 2};
  mesh->SetVertices(v);
  mesh->SetTriangles(t);
  mesh->RecalculateBounds();
  Image a = Render();
  Vector3 s = cam->WorldToScreenPoint({0, 1.5f, 0});
  Color c = a.At(static_cast<int>(s.x), a.h - 1 - static_cast<int>(s.y));
  EXPECT_GT(c.r, 0.8f);
  EXPECT_LT(c.g, 0.2f);
  // Move it aside with the same vertex count; the old spot shows the scene again.
  for (auto& p : v) p.x += 6;
  mesh->SetVertices(v);
  mesh->RecalculateBounds();
  Image b = Render();
  Color c2 = b.At(static_cast<int>(s.x), b.h - 1 - static_cast<int>(s.y));
  EXPECT_FALSE(c2.r > 0.8f && c2.g < 0.2f);
}

TEST_F(OffscreenTest, WarmedFramesWithAnUpdatedMeshDoNotAllocate) {
  render_test::BuildLevel();
  auto* go = GameObject::Create("Ribbon");
  auto mesh = std::make_shared<Mesh>("ribbon");
  go->AddComponent<MeshFilter>()->mesh = mesh;
  go->AddComponent<MeshRenderer>()->color = {0.9f, 0.8f, 0.2f, 1};
  std::vector<Vector3> v(200);
  std::vector<int> t;
  for (int i = 0; i + 2 < 200; ++i) t.insert(t.end(), {i, i + 1, i + 2});
  auto update = [&](float phase) {
    for (int i = 0; i < 200; ++i) v[i] = {-5 + i * 0.05f, 1 + 0.5f * std::sin(i * 0.1f + phase) + (i & 1) * 0.3f, 2};
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
  };
  update(0);
  for (int i = 0; i < 3; ++i) rs->RenderNow();  // warm every buffer and list
  test_support::AllocScope count;
  for (int frame = 0; frame < 10; ++frame) {
    update(frame * 0.2f);
    rs->RenderNow();
  }
  EXPECT_EQ(count.count(), 0) << "our side of a frame reuses its buffers (glBufferSubData for the mesh)";
  EXPECT_GT(rs->drawCalls(), 5);
}

TEST(RenderSystemNull, ScreenshotIsAClearErrorAndOnlyOneSystemExists) {
  Runtime rt;
  auto rs = RenderSystem::Create({});
  ASSERT_TRUE(rs);
  EXPECT_EQ(RenderSystem::Find(), rs.get());
  LogCapture log;
  std::string msg;
  rs->RequestScreenshot("/tmp/x.png", [&](bool ok, const std::string& m) {
    EXPECT_FALSE(ok);
    msg = m;
  });
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Failed);
  EXPECT_NE(msg.find("Null"), std::string::npos);
  std::vector<uint8_t> px;
  EXPECT_FALSE(rs->ReadPixels(px));
  std::string err;
  EXPECT_FALSE(RenderSystem::Create({}, &err));
  EXPECT_NE(err.find("already exists"), std::string::npos);
  rs->DrawText("开始", 10, 10, 32, Color::white());
  rt.Step(0.016f);
  ASSERT_EQ(rs->queuedText().size(), 1u);
  rs.reset();
  EXPECT_EQ(RenderSystem::Find(), nullptr);
}

}  // namespace

namespace {

TEST_F(OffscreenTest, TransparentCutOffSpritesAndParticlesDraw) {
  Camera* cam = render_test::BuildLevel();
  Image plain = Render();
  auto at = [&](const Image& img, Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return img.At(static_cast<int>(s.x), img.h - 1 - static_cast<int>(s.y));
  };
  // A half-transparent red slab over the floor: the floor shows through, tinted.
  auto* cone = render_test::AddBox("ViewCone", {-6, 0.05f, -2}, {3, 0.05f, 3}, {1, 0, 0, 0.5f});
  cone->shaderName = "Transparent";
  // A cut-off pillar: white below 1 m, black above.
  auto* zombie = render_test::AddBox("Zombie", {6, 1, -2}, {1, 2, 1}, Color::black());
  zombie->shaderName = "CutOff";
  zombie->sharedMaterial()->SetColor("_SubColor", Color::white());
  zombie->sharedMaterial()->SetFloat("_CutOffHeight", 1.0f);
  auto* spriteGo = GameObject::Create("Marker");
  spriteGo->transform()->set_position({0, 4, 0});
  auto* sprite = spriteGo->AddComponent<SpriteRenderer>();
  sprite->color = {0, 0, 1, 1};
  sprite->size = {2, 2};
  auto* fxGo = GameObject::Create("Sparks");
  fxGo->transform()->set_position({3, 4, 0});
  auto* fx = fxGo->AddComponent<ParticleSystem>();
  fx->playOnAwake = false;
  fx->startColor = fx->endColor = {1, 1, 0, 1};
  fx->startSpeed = 0;
  fx->gravityModifier = 0;
  fx->startSize = 1.5f;
  fx->startLifetime = 10;
  fx->Play();
  rs->RequestScreenshot("/tmp/hh_render_effects.png");
  Image img = Render();
  EXPECT_EQ(rs->screenshotStatus(), ScreenshotStatus::Done) << rs->screenshotMessage();

  Color floorBefore = at(plain, {-6, 0.1f, -2}), tinted = at(img, {-6, 0.1f, -2});
  EXPECT_GT(tinted.r, floorBefore.r + 0.15f) << "red blended in";
  EXPECT_GT(tinted.g, 0.15f) << "the floor still shows through";
  Color low = at(img, {6, 0.4f, -2.5f}), high = at(img, {6, 1.7f, -2.5f});
  EXPECT_GT(Luma(low), Luma(high) + 0.3f) << "below the cut-off height shows the sub colour";
  Color blue = at(img, {0, 4, 0});
  EXPECT_GT(blue.b, blue.r + 0.3f);
  Color yellow = at(img, {3, 4, 0});
  EXPECT_GT(yellow.r + yellow.g, 1.4f);
  EXPECT_LT(yellow.b, 0.5f);
}

TEST_F(OffscreenTest, RevealedLayersShowThroughWallsWithAnOutlineAndLookThemselvesInView) {
  Camera* cam = render_test::BuildLevel();
  render_test::AddBox("Screen", {0, 1.5f, 0}, {5, 3, 0.3f}, render_test::WALL);
  // Two figures on layer 9 (the layer set on the parent, as characters carry it): one behind
  // the screen, one in plain view.
  auto* hidden = GameObject::Create("Hidden");
  hidden->layer = 9;
  hidden->transform()->set_position({0, 1, 2});
  render_test::AddBox("Body", {0, 0, 0}, {0.8f, 2, 0.8f}, {1, 0.1f, 0.1f, 1}, "Cube", hidden->transform());
  auto* seen = GameObject::Create("Seen");
  seen->layer = 9;
  seen->transform()->set_position({6, 1, -4});
  render_test::AddBox("Body", {0, 0, 0}, {0.8f, 2, 0.8f}, {1, 0.1f, 0.1f, 1}, "Cube", seen->transform());
  auto pixel = [&](const Image& img, Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return img.At(static_cast<int>(s.x), img.h - 1 - static_cast<int>(s.y));
  };
  const Color FILL{0, 0, 1, 1}, RIM{0, 1, 0, 1};
  auto rimPixels = [&](const Image& img) {
    int n = 0;
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) n += Dist(img.At(x, y), RIM) < 0.3f;
    return n;
  };
  Image plain = Render();
  EXPECT_GT(pixel(plain, {0, 1, 2}).r, 0.5f) << "the screen hides the figure";
  EXPECT_EQ(rimPixels(plain), 0);

  RenderSettingsAsset eye = RenderSettingsAsset::Capture();
  eye.revealLayers = {9};
  eye.revealColor = FILL;
  eye.revealOutlineColor = RIM;
  eye.revealOutlineWidth = 0.1f;
  eye.Apply();
  Image revealed = Render();
  Color through = pixel(revealed, {0, 1, 2});
  EXPECT_LT(Dist(through, FILL), 0.2f) << through.r << " " << through.g << " " << through.b;
  EXPECT_GT(rimPixels(revealed), 10) << "an outline round the hidden figure";
  Color inView = pixel(revealed, {6, 1, -4});
  EXPECT_GT(inView.r, inView.b + 0.3f) << "a figure in view keeps its own look";

  // Back to the look captured before: nothing shows through any more.
  RenderSettingsAsset normal = RenderSettingsAsset::Capture();
  normal.revealLayers.clear();
  normal.Apply();
  EXPECT_EQ(rimPixels(Render()), 0);
}

}  // namespace

TEST_F(OffscreenTest, ACameraWithAViewRectClearsAndDrawsOnlyItsPartOfTheFrame) {
  render_test::BuildLevel();
  Image full = Render();
  // A second view far below the level, into the bottom-left quarter: its backdrop and a box
  // straight ahead, which a wrong aspect would squash off the part's centre.
  auto* camGo = GameObject::Create("Preview Camera");
  camGo->transform()->set_position({0, -500, 0});
  auto* cam = camGo->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = {0, 0, 1, 1};
  cam->fieldOfView = 30;
  cam->depth = 10;
  cam->rect = {0, 0, 0.5f, 0.5f};
  render_test::AddBox("Target", {0, -500, 6}, {1, 1, 1}, {1, 0.1f, 0.1f, 1});
  EXPECT_FLOAT_EQ(cam->aspect(), 640.0f / 360.0f);  // half of each side keeps the frame's shape
  Image img = Render();
  Color backdrop = img.At(10, 350), centre = img.At(160, 270);
  EXPECT_LT(Dist(backdrop, {0, 0, 1, 1}), 0.05f) << "the part is cleared to the view's colour";
  EXPECT_GT(centre.r, centre.b + 0.3f) << "the box shows at the part's centre";
  // Outside the part the level's picture is untouched, top-left and bottom-right alike.
  for (auto [x, y] : {std::pair{10, 10}, std::pair{160, 170}, std::pair{330, 350}, std::pair{630, 200}})
    EXPECT_LT(Dist(img.At(x, y), full.At(x, y)), 0.02f) << x << "," << y;
  // A box-shaped blue border: the part ends at its edges, not a pixel further.
  EXPECT_LT(Dist(img.At(318, 350), {0, 0, 1, 1}), 0.05f);
  EXPECT_GT(Dist(img.At(322, 350), {0, 0, 1, 1}), 0.3f);
}
