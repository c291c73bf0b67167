/*
 * Tests render components and the assets they use: materials, mesh renderers, textures, lights and
 * particles. Component tests set plain settings first, then read back what the component derives
 * from them, such as a mesh, a material or a direction. The particle fixture switches off
 * automatic play and spread, so its tests start the system with Play and move time on with
 * Simulate.
 */
#include <gtest/gtest.h>

#include "tests/support/counting_new.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderers.h"

using namespace engine;

namespace {

TEST(MaterialTest, NamedPropertiesAndDefaults) {
  Material m("CutOff");
  EXPECT_EQ(m.shader(), ShaderKind::CutOff);
  EXPECT_EQ(m.GetColor("_Color"), Color::white());
  EXPECT_EQ(m.GetColor("_Missing"), Color::clear());
  m.SetFloat("_CutOffHeight", 1.25f);
  EXPECT_EQ(m.GetFloat("_CutOffHeight"), 1.25f);
  auto tex = Texture2D::Checker(Color::black(), Color::white());
  m.SetTexture("_BaseMap", tex);
  EXPECT_EQ(m.GetTexture("_MainTex"), tex) << "_BaseMap and _MainTex are one slot";
  m.SetTextureOffset("_MainTex", {0.5f, 0.25f});
  EXPECT_EQ(m.GetTextureOffset("_BaseMap"), Vector2(0.5f, 0.25f));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2::one());
  EXPECT_TRUE(m.HasProperty("_CutOffHeight"));
  EXPECT_FALSE(m.HasProperty("_SubTex"));

  LogCapture log;
  Material bad("Glass");
  EXPECT_EQ(bad.shader(), ShaderKind::Standard);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "Material: unknown shader \"Glass\"; drawing it as Standard"));
  EXPECT_GE(Material("Transparent").renderQueue, 2500);
}

TEST(MeshRendererTest, SettingsMakeMeshAndMaterialAndInstanceOnDemand) {
  Runtime rt;
  auto* go = GameObject::Create("Crate");
  go->transform()->set_position({1, 2, 3});
  go->transform()->set_localScale({2, 4, 2});
  auto* r = go->AddComponent<MeshRenderer>();
  r->primitiveName = "Cube";
  r->color = {0.2f, 0.4f, 0.6f, 1};
  // No filter or material was added, so both the mesh and the material below come from
  // primitiveName and color.
  ASSERT_NE(r->drawnMesh(), nullptr);
  Bounds b = r->bounds();
  EXPECT_EQ(b.center, Vector3(1, 2, 3));
  // The unit cube reaches 0.5 from its centre, and the y scale of 4 makes that 2.
  EXPECT_NEAR(b.extents.y, 2.0f, 1e-5f);
  auto shared = r->sharedMaterial();
  EXPECT_EQ(shared->color(), Color(0.2f, 0.4f, 0.6f, 1));

  // A second renderer sharing the material; `material` gives the first its own copy.
  auto* other = GameObject::Create("Other")->AddComponent<MeshRenderer>();
  other->set_sharedMaterial(shared);
  r->material()->set_color(Color::red());
  EXPECT_EQ(r->material(), r->material()) << "one instance, made once";
  EXPECT_EQ(other->sharedMaterial()->color(), Color(0.2f, 0.4f, 0.6f, 1));
  // Once material() has made the copy, sharedMaterial() on the same renderer returns that copy
  // too.
  EXPECT_EQ(r->sharedMaterial()->color(), Color::red());

  // A MeshFilter wins over the primitive setting.
  auto f = go->AddComponent<MeshFilter>();
  f->mesh = Mesh::Sphere();
  EXPECT_EQ(r->drawnMesh(), Mesh::Sphere().get());

  MaterialPropertyBlock block;
  block.SetColor("_Color", Color::green());
  r->SetPropertyBlock(block);
  MaterialPropertyBlock read;
  r->GetPropertyBlock(read);
  EXPECT_EQ(read.GetColor("_Color"), Color::green());
  EXPECT_EQ(r->sharedMaterial()->color(), Color::red()) << "a block leaves the material alone";
}

TEST(TextureTest, GeneratedTexturesAndBilinearReads) {
  // The expected pixels fit two cells along each 8-pixel side, so a cell is 4 wide: x = 4 enters
  // the next cell, and moving 4 in y as well flips the colour back.
  auto checker = Texture2D::Checker(Color::black(), Color::white(), 2, 8);
  EXPECT_EQ(checker->GetPixel(0, 0), Color::black());
  EXPECT_EQ(checker->GetPixel(4, 0), Color::white());
  EXPECT_EQ(checker->GetPixel(4, 4), Color::black());
  EXPECT_EQ(checker->GetPixel(-1, 0), Color::clear());
  auto grad = Texture2D::Gradient(Color::black(), Color::white(), 1, 3);
  Color mid = grad->GetPixelBilinear(0.5f, 0.5f);
  EXPECT_NEAR(mid.r, 0.5f, 0.01f);
  auto noise = Texture2D::Noise(Color::black(), Color::white(), 32, 4, 7);
  // The limits start reversed so that the first pixel read replaces both.
  float lo = 1, hi = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      lo = std::min(lo, noise->GetPixel(x, y).r);
      hi = std::max(hi, noise->GetPixel(x, y).r);
    }
  EXPECT_GT(hi - lo, 0.3f) << "noise varies";
  uint32_t v = noise->version();
  noise->Apply();
  EXPECT_NE(noise->version(), v);
}

TEST(LightTest, DirectionFollowsTheTransform) {
  Runtime rt;
  auto* go = GameObject::Create("Sun");
  go->transform()->set_rotation(Quaternion::Euler(90, 0, 0));
  auto* l = go->AddComponent<Light>();
  Vector3 d = l->direction();
  EXPECT_NEAR(d.y, -1.0f, 1e-5f) << "pitching 90 degrees points straight down";
}

class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* go = GameObject::Create("Sparks");
    go->transform()->set_position({0, 1, 0});
    ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->maxParticles = 64;
    ps->burstCount = 10;
    // With lifetimes varying by 20%, a particle lives between 0.8 and 1.2 s.
    ps->startLifetime = 1;
    ps->startSpeed = 2;
    ps->spreadAngle = 0;
    ps->gravityModifier = 0;
  }
  Runtime rt;
  ParticleSystem* ps = nullptr;
};

TEST_F(ParticleTest, BurstMovesAgesAndDies) {
  rt.Step(0.016f);
  EXPECT_EQ(ps->particleCount(), 0) << "playOnAwake off";
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  // The burst is out as soon as Play returns, before any simulated time has passed.
  EXPECT_EQ(ps->particleCount(), 10);
  ps->Simulate(0.5f);
  for (int i = 0; i < ps->particleCount(); ++i) {
    const auto& p = ps->particles()[i];
    EXPECT_NEAR(p.position.x, 0, 1e-4f) << "zero spread goes straight up";
    // A speed of 2 for 0.5 s adds about 1 to the emitter's height of 1, so y should be near 2. A
    // position relative to the emitter would be near 1 and fail.
    EXPECT_GT(p.position.y, 1.5f);
    EXPECT_LT(ps->ColorOf(p).a, 1.0f) << "fades towards the end colour";
  }
  ps->Simulate(1.0f);  // past every lifetime (1 s +-20%) and the duration
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isAlive());
}

TEST_F(ParticleTest, LoopingRateStopAndClearWithoutAllocating) {
  ps->loop = true;
  ps->rateOverTime = 100;
  ps->burstCount = 0;
  ps->gravityModifier = 1;
  ps->Play();
  // At 100 particles a second the cap of 64 is reached after about 0.64 s, before the shortest
  // lifetime of 0.8 s ends. The rest of the second already mixes deaths with new particles.
  for (int i = 0; i < 60; ++i) ps->Simulate(1.0f / 60);  // warm up
  int alive = ps->particleCount();
  EXPECT_GT(alive, 60);
  EXPECT_LE(alive, 64) << "capped by maxParticles";
  {
    test_support::AllocScope count;
    // Two seconds outlast the longest lifetime of 1.2 s, so the particles alive at the start all
    // die and are replaced while allocations are counted.
    for (int i = 0; i < 120; ++i) ps->Simulate(1.0f / 60);
    EXPECT_EQ(count.count(), 0);
  }
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0) << "Stop lets live particles finish";
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
