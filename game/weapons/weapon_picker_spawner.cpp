/*
 * Gives out pickers within an area and counts how many of them are on the ground. Spawn takes a
 * slot, gets a random point from the subclass and searches outward from it, depth first, until a
 * sphere of the picker's radius touches nothing that blocks. Subclasses supply the random point
 * and decide which points are in range. The colliders and positions already visited stay in the
 * spawner between calls, so a fresh search needs ClearSearch first. Failure travels back as a
 * point with infinite coordinates.
 */
#include "game/weapons/weapon_picker_spawner.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/foundation/object_pool.h"
#include "game/game/level_manager.h"
#include "game/game/level_nav.h"
#include "game/game/template_storage.h"
#include "game/weapons/weapon_picker.h"

namespace game {

// Read in pairs by index, the two tables give each of the eight neighbours once, such as (-1, -1)
// first and (1, 0) third. Reordering one table alone would break the pairs.
const std::array<int, 8> WeaponPickerSpawner::horizontals = {-1, 1, 1, 0, -1, 0, -1, 1};
const std::array<int, 8> WeaponPickerSpawner::verticals = {-1, 1, 0, 1, 0, -1, 1, -1};
std::array<engine::Collider*, 3> WeaponPickerSpawner::colliders = {};

bool IsFinitePoint(engine::Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

engine::Vector3 NotFoundPoint() {
  return {engine::Mathf::Infinity, engine::Mathf::Infinity, engine::Mathf::Infinity};
}

WeaponPicker* WeaponPickerSpawner::Spawn() {
  if (spawnedAmount >= maxAmount) return nullptr;
  // The slot is taken before the picker exists and given back below on failure.
  ++spawnedAmount;
  WeaponPicker* picker = CreateWeaponPicker();
  if (!picker) {
    // Nothing went on the ground: the slot is free again.
    --spawnedAmount;
    return nullptr;
  }
  engine::Ref<WeaponPickerSpawner> self(this);
  // Taken or cleaned up, the picker is off the ground either way.
  picker->Keep(picker->OnRemoved.Subscribe([self](WeaponPicker*) {
    // The count may already be 0 if Reset ran while the picker was on the ground, so it is kept
    // from going negative. The reference covers a spawner destroyed before its picker.
    if (auto* s = self.Get(); s && s->spawnedAmount > 0) --s->spawnedAmount;
  }));
  return picker;
}

WeaponPicker* WeaponPickerSpawner::CreateWeaponPicker(engine::Vector3 position, engine::Quaternion rotation) {
  // What an earlier search ruled out may be free by now, so each new picker starts with an empty
  // memory.
  ClearSearch();
  TemplateStorage* store = TemplateStorage::Instance;
  const engine::Prefab* prefab = store ? store->WeaponPicker : nullptr;
  if (!prefab) {
    engine::Log::Error("No weapon picker template in the template storage");
    return nullptr;
  }
  // Taken out inactive: the template's radius decides the search, and a failed search puts
  // it straight back.
  engine::GameObject* go = ObjectPool::Spawn(prefab, false);
  auto* picker = go ? go->GetComponent<WeaponPicker>() : nullptr;
  if (!picker) {
    engine::Log::Error("The weapon picker template has no WeaponPicker");
    if (go) ObjectPool::Despawn(go);
    return nullptr;
  }
  engine::Vector3 spot = IsFinitePoint(position) ? GetUnoccupiedPosition(position, picker->Radius()) : NotFoundPoint();
  if (!IsFinitePoint(spot)) {
    engine::Log::Warning("Cannot spawn at position " + position.ToString());
    ObjectPool::Despawn(go);
    return nullptr;
  }
  go->transform()->set_position(spot);
  go->transform()->set_rotation(rotation);
  if (LevelManager* level = LevelManager::Instance)
    engine::SceneManager::MoveGameObjectToScene(go, level->gameObject()->scene());
  // Activated only once it is in place, so it is never active at the spot where the pool left it.
  go->SetActive(true);
  return picker;
}

void WeaponPickerSpawner::ClearSearch() {
  checkedColliders.clear();
  checkedPositions.clear();
}

engine::Vector3 WeaponPickerSpawner::GetUnoccupiedRandomPosition(float radius) {
  engine::Vector3 p = GetRandomPosition();
  return IsFinitePoint(p) ? GetUnoccupiedPosition(p, radius) : NotFoundPoint();
}

// A free starting point is returned unchanged; the range and mesh tests apply only to points the
// search steps to.
engine::Vector3 WeaponPickerSpawner::GetUnoccupiedPosition(engine::Vector3 position, float radius) {
  if (!IsFinitePoint(position)) return NotFoundPoint();
  return Search(position, radius, 0);
}

// Returns the position if nothing blocks it, otherwise tries the eight directions around each
// blocker and follows each acceptable candidate to its end before the next. At most three blockers
// are looked at for a position, the size of the buffer.
engine::Vector3 WeaponPickerSpawner::Search(engine::Vector3 position, float radius, int depth) {
  int hits = engine::Physics::OverlapSphereNonAlloc(position, radius, colliders.data(), static_cast<int>(colliders.size()),
                                                    BLOCK_MASK, engine::QueryTriggerInteraction::Ignore);
  if (hits <= 0) return position;
  // Bounded: a chain of steps no deeper than MaxCheckTime, and a fixed budget of candidates.
  if (depth >= MaxCheckTime) return NotFoundPoint();
  // Copied out: the shared buffer is overwritten by the deeper searches.
  std::array<engine::Collider*, 3> found = colliders;
  for (int i = 0; i < hits && i < static_cast<int>(found.size()); ++i) {
    engine::Collider* c = found[static_cast<size_t>(i)];
    // A blocker is stepped around once per search. A position blocked only by colliders already
    // handled is a dead end.
    if (!c || !checkedColliders.insert(c).second) continue;
    // The step grows with the blocker: bounds of 2 x 1 x 2 have a diagonal of 3, so the step is
    // 3.6 along x, z or both.
    float step = 1.2f * c->bounds().size().magnitude();
    for (size_t k = 0; k < horizontals.size(); ++k) {
      engine::Vector3 candidate = position + engine::Vector3(step * horizontals[k], 0, step * verticals[k]);
      if (static_cast<int>(checkedPositions.size()) >= MaxCheckedPositions) return NotFoundPoint();
      if (!checkedPositions.insert({candidate.x, candidate.y, candidate.z}).second) continue;
      engine::Vector3 onMesh;
      // The mesh point found here serves as a test only; the search goes on from the candidate
      // itself.
      if (!IsWithinRange(candidate) || !LevelNav::SamplePosition(candidate, 1.0f, onMesh)) continue;
      engine::Vector3 result = Search(candidate, radius, depth + 1);
      if (IsFinitePoint(result)) return result;
    }
  }
  return NotFoundPoint();
}

bool WeaponPickerCircleSpawner::IsWithinRange(engine::Vector3 p) const {
  // Compares squares to avoid a root. Height counts too, and a point exactly on the edge is
  // outside.
  return (p - transform()->position()).sqrMagnitude() < radius * radius;
}

engine::Vector3 WeaponPickerCircleSpawner::GetRandomPosition() {
  float x, z;
  // Draws again until the point falls in the unit disc. It is then scaled by a second random
  // factor, so spots gather toward the centre: x 0.5, z 0 and distance 8 land 4 units out.
  do {
    x = engine::Random::Range(-1.0f, 1.0f);
    z = engine::Random::Range(-1.0f, 1.0f);
  } while (x * x + z * z > 1.0f);
  float distance = engine::Random::Range(0.0f, radius);
  engine::Vector3 wanted = transform()->TransformPoint(engine::Vector3(x * distance, 0, z * distance));
  engine::Vector3 onMesh;
  if (!LevelNav::SamplePosition(wanted, radius, onMesh)) {
    engine::Log::Warning(gameObject()->name + " " + wanted.ToString());
    return NotFoundPoint();
  }
  return onMesh;
}

bool WeaponPickerRectangleSpawner::IsWithinRange(engine::Vector3 p) const {
  // Tested in local space, so the rectangle turns with the spawner. A size of 10 allows local x
  // between -5 and 5, edges excluded; height is ignored.
  engine::Vector3 local = transform()->InverseTransformPoint(p);
  return -size.x / 2 < local.x && local.x < size.x / 2 && -size.z / 2 < local.z && local.z < size.z / 2;
}

engine::Vector3 WeaponPickerRectangleSpawner::GetRandomPosition() {
  engine::Vector3 local(engine::Random::Range(-size.x / 2, size.x / 2), 0, engine::Random::Range(-size.z / 2, size.z / 2));
  engine::Vector3 wanted = transform()->TransformPoint(local);
  engine::Vector3 onMesh;
  // The reach is the rectangle's diagonal, about 14.1 units for 10 by 10.
  if (!LevelNav::SamplePosition(wanted, size.magnitude(), onMesh)) {
    engine::Log::Warning(gameObject()->name + " failed to random position " + transform()->position().ToString());
    return NotFoundPoint();
  }
  return onMesh;
}

void WeaponPickerDirectSpawner::Start() { Snap(); }

void WeaponPickerDirectSpawner::Snap() {
  if (snapped_) return;
  // Set before the attempt, so a failed snap is not repeated and the spawner stays where it was.
  snapped_ = true;
  engine::Vector3 onMesh;
  if (LevelNav::SamplePosition(transform()->position(), 1.0f, onMesh))
    transform()->set_position(onMesh);
  else
    engine::Log::Warning("Cannot find a position on navmesh!");
}

// Only the spawner's own point is in range, so a blocked spot yields no picker instead of one
// beside it.
bool WeaponPickerDirectSpawner::IsWithinRange(engine::Vector3 p) const { return p == transform()->position(); }

engine::Vector3 WeaponPickerDirectSpawner::GetRandomPosition() {
  Snap();  // a spawner made during play may be asked before its Start
  return transform()->position();
}

}  // namespace game
