// Content configures components through their Fields lists; every render component's list must
// read from JSON with the storage visitors.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderers.h"
#include "engine/storage/json_fields.h"

using namespace engine;

namespace {

// Runs the target's Fields list over parsed JSON and returns the visitor's error text; an empty
// string means that the read succeeded.
template <class T>
std::string Read(T& target, const char* json) {
  OrderedJson j = OrderedJson::parse(json);
  JsonReadVisitor r(j);
  target.Fields(r);
  return r.Error();
}

TEST(RenderFields, ContentJsonConfiguresComponents) {
  Runtime rt;
  auto* go = GameObject::Create("Thing");
  auto* mr = go->AddComponent<MeshRenderer>();
  // Keys come from the Fields list and need not match the C++ member: "primitive" sets
  // primitiveName. The settings are read before the mesh and material are first asked for, which
  // then follow them.
  EXPECT_EQ(Read(*mr, R"({"primitive": "Sphere", "color": {"r": 1, "g": 0.5, "b": 0, "a": 1}, "shader": "Unlit"})"), "");
  EXPECT_EQ(mr->drawnMesh(), Mesh::Sphere().get());
  EXPECT_EQ(mr->sharedMaterial()->shader(), ShaderKind::Unlit);
  EXPECT_EQ(mr->sharedMaterial()->color(), Color(1, 0.5f, 0, 1));

  auto* cam = go->AddComponent<Camera>();
  EXPECT_EQ(Read(*cam, R"({"fieldOfView": 40, "orthographic": true, "orthographicSize": 9})"), "");
  EXPECT_EQ(cam->fieldOfView, 40);
  EXPECT_TRUE(cam->orthographic);
  auto* light = go->AddComponent<Light>();
  // Keys left out of the JSON are no error, so content can list just what it changes.
  EXPECT_EQ(Read(*light, R"({"intensity": 0.7})"), "");
  EXPECT_FLOAT_EQ(light->intensity, 0.7f);
  auto* ps = go->AddComponent<ParticleSystem>();
  EXPECT_EQ(Read(*ps, R"({"burstCount": 5, "loop": true})"), "");
  EXPECT_EQ(ps->burstCount, 5);
  auto* sr = go->AddComponent<SpriteRenderer>();
  EXPECT_EQ(Read(*sr, R"({"size": {"x": 2, "y": 3}})"), "");
  EXPECT_EQ(sr->size, Vector2(2, 3));

  // A wrong type is reported with the member's name and leaves the value alone.
  std::string err = Read(*cam, R"({"fieldOfView": "wide"})");
  EXPECT_NE(err.find("fieldOfView"), std::string::npos) << err;
  // The 40 was set by the earlier read, so this shows that a failed read neither overwrites the
  // value nor resets it to a default.
  EXPECT_EQ(cam->fieldOfView, 40);
}

}  // namespace
