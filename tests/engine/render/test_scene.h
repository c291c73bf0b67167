/*
 * Builds game objects in code instead of loading an asset, so callers start from the same geometry
 * and colours. BuildLevel resets the global RenderSettings before it fills in sky and fog, so
 * settings a test wants to change must be set after that call. AddFigure places a separate figure
 * on request, and both create their meshes through AddBox.
 */
#pragma once
// A small level built in code for the rendering tests and the benchmark.
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderers.h"

namespace render_test {

inline constexpr engine::Color SKY_TOP{0.30f, 0.52f, 0.86f, 1};
inline constexpr engine::Color SKY_HORIZON{0.80f, 0.88f, 0.96f, 1};
inline constexpr engine::Color FLOOR{0.56f, 0.74f, 0.42f, 1};
inline constexpr engine::Color WALL{0.93f, 0.84f, 0.70f, 1};

// With a parent, pos is an offset in the parent's space; without one it is a world position. The
// scale is local either way.
inline engine::MeshRenderer* AddBox(const char* name, engine::Vector3 pos, engine::Vector3 scale, engine::Color c,
                                    const char* primitive = "Cube", engine::Transform* parent = nullptr) {
  auto* go = engine::GameObject::Create(name, parent);
  if (parent)
    go->transform()->set_localPosition(pos);
  else
    go->transform()->set_position(pos);
  go->transform()->set_localScale(scale);
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->primitiveName = primitive;
  r->color = c;
  return r;
}

/// Sky, sun, a floor, walls round it, a few coloured boxes and a camera looking in.
inline engine::Camera* BuildLevel() {
  using namespace engine;
  RenderSettings::Reset();
  RenderSettings::skybox = Material::CreateSky(SKY_TOP, SKY_HORIZON, {0.55f, 0.60f, 0.62f, 1});
  // Fog shares the horizon colour so that distant surfaces fade into the sky instead of standing
  // out against it.
  RenderSettings::fogColor = SKY_HORIZON;
  RenderSettings::fogStartDistance = 30;
  RenderSettings::fogEndDistance = 110;

  auto* sun = GameObject::Create("Sun");
  sun->transform()->set_rotation(Quaternion::Euler(50, -35, 0));
  sun->AddComponent<Light>()->intensity = 1.0f;

  // The centre lies half the thickness below zero (-0.25 with a height of 0.5), which puts the
  // walking surface at y = 0.
  AddBox("Floor", {0, -0.25f, 0}, {30, 0.5f, 30}, FLOOR);
  AddBox("WallNorth", {0, 1.5f, 15}, {30, 3, 0.5f}, WALL);
  AddBox("WallWest", {-15, 1.5f, 0}, {0.5f, 3, 30}, WALL);
  AddBox("WallEast", {15, 1.5f, 0}, {0.5f, 3, 30}, WALL);
  // Half the height is 0.75, so the crate rests on the floor. Its near face is at z = 5 - 0.75 =
  // 4.25, a point window_test samples.
  AddBox("Crate", {-4, 0.75f, 5}, {1.5f, 1.5f, 1.5f}, {0.85f, 0.45f, 0.25f, 1});
  AddBox("Pillar", {4, 1.0f, 7}, {1, 2, 1}, {0.35f, 0.55f, 0.85f, 1}, "Cylinder");
  AddBox("Ball", {1, 0.6f, 3}, {1.2f, 1.2f, 1.2f}, {0.90f, 0.30f, 0.45f, 1}, "Sphere");

  auto* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform()->set_position({0, 7, -14});
  camGo->transform()->set_rotation(Quaternion::Euler(22, 0, 0));
  auto* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 55;
  return cam;
}

/// A simple figure of six primitives (body, head, arms, legs).
inline engine::GameObject* AddFigure(engine::Vector3 at, engine::Color c) {
  using namespace engine;
  auto* root = GameObject::Create("Figure");
  root->transform()->set_position(at);
  Transform* t = root->transform();
  AddBox("Body", {0, 1.1f, 0}, {0.6f, 0.45f, 0.6f}, c, "Capsule", t);
  AddBox("Head", {0, 1.85f, 0}, {0.45f, 0.45f, 0.45f}, {0.98f, 0.85f, 0.72f, 1}, "Sphere", t);
  AddBox("ArmL", {-0.42f, 1.15f, 0}, {0.16f, 0.35f, 0.16f}, c, "Capsule", t);
  AddBox("ArmR", {0.42f, 1.15f, 0}, {0.16f, 0.35f, 0.16f}, c, "Capsule", t);
  // Centre 0.35 and height 0.7 put the soles at the root's own height, so `at` is where the figure
  // stands.
  AddBox("LegL", {-0.15f, 0.35f, 0}, {0.2f, 0.7f, 0.2f}, {0.25f, 0.25f, 0.35f, 1}, "Cube", t);
  AddBox("LegR", {0.15f, 0.35f, 0}, {0.2f, 0.7f, 0.2f}, {0.25f, 0.25f, 0.35f, 1}, "Cube", t);
  return root;
}

}  // namespace render_test
