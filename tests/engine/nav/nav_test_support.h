#pragma once
// A small level for navigation tests: a 20×20 floor whose top is y = 0, optionally with a
// wall across the middle (x = 0, z from -7 to 7) that agents must walk around.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_system.h"

namespace navtest {

using namespace engine;

inline NavMeshSource* AddBox(const char* name, Vector3 position, Vector3 size, bool walkable, float yaw = 0) {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position(position);
  go->transform()->set_eulerAngles({0, yaw, 0});
  auto* src = go->AddComponent<NavMeshSource>();
  src->shape = NavMeshSourceShape::Box;
  src->size = size;
  src->walkable = walkable;
  return src;
}

inline void AddFloor(Vector3 at = {0, 0, 0}, float extent = 20) {
  AddBox("Floor", at + Vector3(0, -0.5f, 0), {extent, 1, extent}, true);
}

inline void AddWall() { AddBox("Wall", {0, 1, 0}, {0.6f, 2, 14}, false); }

inline NavMeshAgent* SpawnAgent(Vector3 at, const char* name = "Agent") {
  GameObject* go = GameObject::Create(name);
  go->transform()->set_position(at);
  return go->AddComponent<NavMeshAgent>();
}

/// Steps frames until the agent is within `tolerance` of `target` or `seconds` pass.
inline bool RunUntilNear(Runtime& rt, NavMeshAgent* a, Vector3 target, float seconds, float tolerance = 0.2f) {
  for (float t = 0; t < seconds; t += 1.0f / 60) {
    rt.Step(1.0f / 60);
    Vector3 d = a->transform()->position() - target;
    d.y = 0;
    if (d.magnitude() < tolerance) return true;
  }
  return false;
}

}  // namespace navtest
