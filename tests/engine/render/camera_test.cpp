/*
 * Checks a camera's conversions between world, viewport and screen space, and which camera
 * Camera::main picks. The fixture places a tilted camera away from the origin, so that swapped
 * axes or a missing translation show up, and its tests run once per projection. Points are sent
 * through one conversion and back, or compared with the matrices or a ray.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {

class CameraTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    auto* go = GameObject::Create("Cam");
    go->transform()->set_position({2, 5, -8});
    go->transform()->set_rotation(Quaternion::Euler(25, 30, 0));
    cam = go->AddComponent<Camera>();
    cam->orthographic = GetParam();
    cam->orthographicSize = 6;
    cam->fieldOfView = 50;
  }
  Runtime rt;
  Camera* cam = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_P(CameraTest, WorldViewportAndScreenRoundTrips) {
  const Vector3 points[] = {{0, 0, 0}, {3, 1, 4}, {-6, 2, 10}, {2, 5, 20}};
  for (Vector3 p : points) {
    Vector3 vp = cam->WorldToViewportPoint(p);
    ExpectNear(cam->ViewportToWorldPoint(vp), p);
    Vector3 sp = cam->WorldToScreenPoint(p);
    // Viewport 0 to 1 spans an expected 1280 by 720 screen, so a viewport x of 0.5 is pixel 640.
    EXPECT_NEAR(sp.x, vp.x * 1280, 1e-2f);
    EXPECT_NEAR(sp.y, vp.y * 720, 1e-2f);
    ExpectNear(cam->ScreenToWorldPoint(sp), p);
  }
  // The point straight ahead lands in the middle at its distance.
  Vector3 ahead = cam->transform()->position() + cam->transform()->forward() * 7;
  ExpectNear(cam->WorldToViewportPoint(ahead), {0.5f, 0.5f, 7});
}

TEST_P(CameraTest, ViewportCornersMatchTheProjectionMatrix) {
  Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
  const Vector3 corners[] = {{0, 0, 5}, {1, 0, 5}, {0.25f, 0.8f, 12}, {1, 1, 30}};
  for (Vector3 c : corners) {
    Vector3 ndc = vp.MultiplyPoint(cam->ViewportToWorldPoint(c));
    // Normalized device coordinates run from -1 to 1, so viewport 0.25 becomes -0.5 and 0.8
    // becomes 0.6.
    EXPECT_NEAR(ndc.x, c.x * 2 - 1, 1e-3f);
    EXPECT_NEAR(ndc.y, c.y * 2 - 1, 1e-3f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
  }
}

TEST_P(CameraTest, ScreenRayPassesThroughTheProjectedPoint) {
  Vector3 target(1, 0.5f, 6);
  Ray r = cam->ScreenPointToRay(cam->WorldToScreenPoint(target));
  EXPECT_NEAR(r.direction.magnitude(), 1.0f, 1e-5f);
  Vector3 toTarget = target - r.origin;
  // Projecting onto the unit direction gives the point of the ray's line closest to the target,
  // and the two coincide when the line passes through it.
  float along = Vector3::Dot(toTarget, r.direction);
  ExpectNear(r.GetPoint(along), target, 2e-3f);
  if (GetParam()) ExpectNear(r.direction, cam->transform()->forward(), 1e-4f);  // parallel rays
}

INSTANTIATE_TEST_SUITE_P(Projection, CameraTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Orthographic" : "Perspective"; });

TEST(CameraMain, PrefersTheMainCameraTagThenTheFirstEnabled) {
  Runtime rt;
  EXPECT_EQ(Camera::main(), nullptr);
  auto* a = GameObject::Create("A")->AddComponent<Camera>();
  auto* bGo = GameObject::Create("B");
  auto* b = bGo->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), a);
  bGo->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), b);
  b->set_enabled(false);
  EXPECT_EQ(Camera::main(), a);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // b is enabled again so that the final null comes from its destruction and not from the earlier
  // disabling.
  b->set_enabled(true);
  Object::Destroy(bGo);
  rt.Step(0.016f);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
