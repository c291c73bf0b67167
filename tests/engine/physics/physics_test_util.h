/*
 * Builds named objects with a box or sphere collider for the tests and exposes the allocation
 * counters they read. Box is the base: Floor calls it with a fixed size, and DynamicBox adds a
 * rigid body to its result. To count allocations, a test zeroes g_allocs, sets g_counting, runs
 * the calls under test and clears the flag before checking.
 */
#pragma once
// Small scene builders for the physics tests.
#include <atomic>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/counting_new.h"

namespace physics_test {

/// Allocations (operator new and Bullet's allocator) while counting is on.
using test_support::g_allocs;
using test_support::g_counting;
void InstallBulletCounter();

inline engine::GameObject* Box(const char* name, engine::Vector3 pos, engine::Vector3 size, int layer = 0) {
  auto* go = engine::GameObject::Create(name);
  go->layer = layer;
  go->transform()->set_position(pos);
  go->AddComponent<engine::BoxCollider>()->set_size(size);
  return go;
}

inline engine::GameObject* Sphere(const char* name, engine::Vector3 pos, float r, bool trigger = false, int layer = 0) {
  auto* go = engine::GameObject::Create(name);
  go->layer = layer;
  go->transform()->set_position(pos);
  auto* s = go->AddComponent<engine::SphereCollider>();
  s->set_radius(r);
  s->set_isTrigger(trigger);
  return go;
}

/// A 40 x 1 x 40 floor whose top is at y = 0.
inline engine::GameObject* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

// Returns the body, not the object. With the default size, a centre at y = 0.5 puts the box
// exactly on Floor's top.
inline engine::Rigidbody* DynamicBox(const char* name, engine::Vector3 pos, engine::Vector3 size = {1, 1, 1}) {
  auto* go = Box(name, pos, size);
  return go->AddComponent<engine::Rigidbody>();
}

}  // namespace physics_test
