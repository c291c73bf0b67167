/*
 * Takes pick-ups from the game manager's pool, sets them on the navigation mesh and hands them out
 * as lists. The manager asks its spawners in turn, and a spawner that has not run yet spawns on
 * that first request. Each Spawn gives back the earlier pick-ups, picks its points, snaps them to
 * the mesh and lets Place fetch and name a pick-up. Level markers join in only after
 * AddMarkerSpawners has given them a spawner, so that call has to come before the pick-ups are
 * gathered.
 */
#include "game/collectibles/collectible_spawners.h"

#include <cmath>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "game/collectibles/collectible.h"
#include "game/game/collectible_container.h"
#include "game/game/game_manager.h"
#include "game/game/level_marker.h"
#include "game/game/level_nav.h"

namespace game {

namespace {

CollectibleContainer* Pool() { return GameManager::Instance ? GameManager::Instance->CollectiblePool() : nullptr; }

// The match is exact, and only the kinds numbered 0 to 6 are tried: a new kind with a higher
// number stays unknown here until the bound is raised. On false, `out` is left unset.
bool ParseCollectibleType(const std::string& text, CollectibleType& out) {
  for (int i = 0; i < 7; ++i) {
    auto t = static_cast<CollectibleType>(i);
    if (CollectibleTypeName(t) == text) {
      out = t;
      return true;
    }
  }
  return false;
}

std::string PointText(engine::Vector3 p) {
  std::ostringstream o;
  o << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return o.str();
}

}  // namespace

// ---- shared ----

std::vector<Collectible*> CollectibleSpawnerBase::GetCollectible() {
  // The flag decides, not the list: a spawner that ran and placed nothing is not run again by each
  // query.
  if (!spawned) Spawn();
  // Slot for slot: a failed placement and a pick-up destroyed since both read as null.
  std::vector<Collectible*> out;
  out.reserve(collectibles.size());
  for (const engine::Ref<Collectible>& c : collectibles) out.push_back(c.Get());
  return out;
}

void CollectibleSpawnerBase::ReturnAll() {
  CollectibleContainer* pool = Pool();
  for (Collectible* c : engine::Live(collectibles))
    if (pool) pool->ReturnCollectible(c);
  // Emptied even when there is no pool, so the caller starts from a list without old slots.
  collectibles.clear();
}

std::string CollectibleSpawnerBase::ParameterText() const {
  return collectibleParameter ? collectibleParameter->Text() : std::string("None");
}

Collectible* CollectibleSpawnerBase::Place(engine::Vector3 position, const std::string& name) {
  CollectibleContainer* pool = Pool();
  // A missing pool or parameter is a setup error and is logged; a pool that hands out nothing
  // gives a silent null below.
  if (!pool || !collectibleParameter) {
    engine::Log::Error(gameObject()->name + ": no collectible pool or parameter to spawn from");
    return nullptr;
  }
  Collectible* c = pool->GetCollectible(collectibleParameter, true);
  if (!c) return nullptr;
  c->transform()->set_position(position);
  c->gameObject()->name = name;
  return c;
}

// ---- scatter ----

void CircleSpawner::Spawn() {
  ReturnAll();
  spawned = true;
  // One null slot per pick-up, with a negative amount counted as 0. A point without mesh leaves
  // its slot null, so the number in a name stays the slot index: if the third of 5 fails, names
  // end in 0, 1, 3 and 4.
  collectibles.assign(static_cast<size_t>(std::max(amount, 0)), nullptr);
  for (size_t i = 0; i < collectibles.size(); ++i) {
    // The distance is uniform, not the area: with a radius of 10, half the points are expected
    // within 5 units, which is a quarter of the disc.
    float d = engine::Random::Range(0.0f, radius);
    float a = engine::Random::Range(0.0f, 360.0f) * engine::Mathf::Deg2Rad;
    engine::Vector3 p = transform()->TransformPoint(engine::Vector3(d * std::cos(a), 0, d * std::sin(a)));
    engine::Vector3 found;
    if (!LevelNav::SamplePosition(p, engine::Mathf::Infinity, found)) {
      engine::Log::Info(gameObject()->name + " " + PointText(p));
      continue;
    }
    collectibles[i] = Place(found, ParameterText() + " " + std::to_string(i));
  }
}

void RectangleSpawner::Spawn() {
  ReturnAll();
  spawned = true;
  collectibles.assign(static_cast<size_t>(std::max(amount, 0)), nullptr);
  for (size_t i = 0; i < collectibles.size(); ++i) {
    // Half the size to either side of the spawner: 10 gives -5 to 5.
    float x = engine::Random::Range(-size.x * 0.5f, size.x * 0.5f);
    float z = engine::Random::Range(-size.z * 0.5f, size.z * 0.5f);
    engine::Vector3 p = transform()->TransformPoint(engine::Vector3(x, 0, z));
    engine::Vector3 found;
    if (!LevelNav::SamplePosition(p, engine::Mathf::Infinity, found)) {
      engine::Log::Info(ParameterText() + " " + PointText(transform()->position()));
      continue;
    }
    collectibles[i] = Place(found, ParameterText() + " " + std::to_string(i));
  }
}

// ---- fixed points ----

void FixedPointSpawner::EnsurePositions() {
  // Points stored with the spawner win over computed ones. The flag is set before computing, so a
  // computation that yields no points is not repeated by later spawns.
  if (computed) return;
  computed = true;
  if (collectiblePositions.empty()) ComputePositions();
}

std::string FixedPointSpawner::NameOf(size_t index) const { return ParameterText() + " " + std::to_string(index); }

void FixedPointSpawner::Spawn() {
  EnsurePositions();
  ReturnAll();
  spawned = true;
  // A failed placement is still added as null, which keeps slots in step with
  // `collectiblePositions`.
  for (size_t i = 0; i < collectiblePositions.size(); ++i)
    collectibles.emplace_back(Place(collectiblePositions[i], NameOf(i)));
}

void CircleOutlineSpawner::ComputePositions() {
  if (amount <= 0) return;
  engine::Vector3 centre = transform()->position();
  float a = startAngle;
  int tried = 0;
  // The step is a full turn divided by `amount`, whatever the arc. With 4 from 0 to 360 the angles
  // are 0, 90, 180 and 270, and the count stops the loop before 360 would repeat the first point.
  // With `maxAngle` 180 only 0, 90 and 180 are tried.
  while (a <= maxAngle && tried < amount) {
    float rad = a * engine::Mathf::Deg2Rad;
    engine::Vector3 p = centre + engine::Vector3(std::cos(rad), 0, std::sin(rad)) * radius;
    engine::Vector3 found;
    // A point with no mesh within 15 units is dropped, so later points move up an index.
    if (LevelNav::SamplePosition(p, 15.0f, found)) collectiblePositions.push_back(found);
    a += 360.0f / static_cast<float>(amount);
    ++tried;
  }
}

std::string CircleOutlineSpawner::NameOf(size_t index) const {
  return gameObject()->name + " " + std::to_string(index);
}

void LineSpawner::ComputePositions() {
  if (!startPoint || !endPoint || amount <= 0) return;
  engine::Vector3 start = startPoint->position();
  engine::Vector3 delta = endPoint->position() - start;
  if (amount == 1) {
    // One item has no spacing to divide: it stands at the row's start.
    engine::Vector3 found;
    if (LevelNav::SamplePosition(start, 1.0f, found)) collectiblePositions.push_back(found);
    return;
  }
  engine::Vector3 direction = delta.normalized();
  // 5 items have 4 gaps: ends 20 units apart give a step of 5 and points at 0, 5, 10, 15 and 20.
  // The step is also the snapping distance below.
  float step = delta.magnitude() / static_cast<float>(amount - 1);
  for (int i = 0; i < amount; ++i) {
    engine::Vector3 p = start + direction * (step * static_cast<float>(i));
    engine::Vector3 found;
    if (LevelNav::SamplePosition(p, step, found)) collectiblePositions.push_back(found);
  }
}

// ---- single ----

void DirectSpawner::Spawn() {
  CollectibleContainer* pool = Pool();
  // The same pick-up is also in `collectibles`; it is returned through this reference alone and
  // the list is just cleared, so the pool gets it once.
  if (Collectible* old = collectible.Get(); old && pool) pool->ReturnCollectible(old);
  collectible = nullptr;
  collectibles.clear();
  spawned = true;
  engine::Vector3 found;
  if (LevelNav::SamplePosition(transform()->position(), engine::Mathf::Infinity, found))
    collectible = Place(found, ParameterText());
  // Pushed on a miss too, so the list has one slot, null when nothing was placed.
  collectibles.push_back(collectible);
}

// ---- manager ----

void CollectibleSpawnerManager::FindSpawners() {
  // The list holds plain pointers as found at this moment; spawners added or removed later need
  // another call.
  collectibleSpawners.clear();
  gameObject()->CollectInChildren(collectibleSpawners, false);
}

void CollectibleSpawnerManager::AddMarkerSpawners() {
  CollectibleContainer* pool = Pool();
  for (LevelMarker* m : gameObject()->GetComponentsInChildren<LevelMarker>(false)) {
    // Also makes a repeated call harmless: a marker served earlier already carries its
    // DirectSpawner.
    if (m->gameObject()->GetComponent<ICollectibleSpawner>()) continue;
    CollectibleType kind;
    if (!ParseCollectibleType(m->kind, kind)) continue;  // weapon pickers, boxes: not ours
    const CollectibleParameter* p = pool ? pool->ParameterFor(kind) : nullptr;
    if (!p) {
      engine::Log::Warning(m->gameObject()->name + ": no collectible template gives " + m->kind);
      continue;
    }
    auto* s = m->gameObject()->AddComponent<DirectSpawner>();
    s->collectibleParameter = p;
  }
  // The spawners just added are not in the list until it is rebuilt.
  FindSpawners();
}

std::vector<Collectible*> CollectibleSpawnerManager::GetCollectibles() {
  std::vector<Collectible*> out;
  for (ICollectibleSpawner* s : collectibleSpawners) {
    if (!s) continue;
    auto part = s->GetCollectible();
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace game
