#include "engine/nav/nav_mesh_obstacle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_system_impl.h"

namespace engine {

namespace {
// Less than this a frame (metres) is standing still: physics settles a resting body by less.
constexpr float STILL_STEP = 1e-3f;
// A resting obstacle whose hole is off by more than this (metres) is re-cut where it stands.
constexpr float SETTLE_OFFSET = 0.01f;
}  // namespace

void NavMeshObstacle::OnEnable() {
  if (NavMeshSystem* s = NavMeshSystem::Get()) s->RegisterObstacle(this);
}
void NavMeshObstacle::OnDisable() {
  if (NavMeshSystem* s = NavMeshSystem::Find()) s->UnregisterObstacle(this);
}

void NavMeshSystem::RegisterObstacle(NavMeshObstacle* o) {
  auto& list = impl_->obstacles;
  if (std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
  // Carved at the next query or frame, so fields set right after AddComponent count.
  impl_->obstaclesDirty = true;
}

void NavMeshSystem::UnregisterObstacle(NavMeshObstacle* o) {
  Uncarve(o);
  auto& list = impl_->obstacles;
  list.erase(std::remove(list.begin(), list.end(), o), list.end());
}

void NavMeshSystem::Uncarve(NavMeshObstacle* o) {
  Impl& m = *impl_;
  if (o->ref_ && m.tileCache) {
    dtStatus st = m.tileCache->removeObstacle(o->ref_);
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
      FlushTiles();
      m.tileCache->removeObstacle(o->ref_);
    }
    ++m.carves;
    m.tilesDirty = true;
  }
  o->ref_ = 0;
}

void NavMeshSystem::SyncObstacles(bool checkMoves, float dt) {
  Impl& m = *impl_;
  const bool force = m.obstaclesDirty;
  m.obstaclesDirty = false;
  if (!m.tileCache) return;
  if (!force && !checkMoves) return;
  for (NavMeshObstacle* o : m.obstacles) {
    if (!o->carving) {
      Uncarve(o);
      continue;
    }
    const Transform* t = o->transform();
    Vector3 s = t->lossyScale();
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    Vector3 at = t->TransformPoint(o->center);
    float yaw = t->eulerAngles().y;
    Vector3 dims = o->shape == NavMeshObstacleShape::Box
                       ? Vector3::Scale(o->size, s)
                       : Vector3(std::fabs(o->radius) * std::max(s.x, s.z), std::fabs(o->height) * s.y, 0);
    const float threshold = std::max(0.0f, o->carvingMoveThreshold);
    Vector3 lead;  // where the hole goes from the obstacle
    const float leadBy = std::isfinite(o->carvingLead) ? std::max(0.0f, o->carvingLead) : 0.0f;
    if (checkMoves && leadBy > 0 && o->ref_) {
      Vector3 step = at - o->lastSeenAt_;
      step.y = 0;
      if (step.magnitude() > STILL_STEP) lead = step.normalized() * leadBy;
    }
    if (o->ref_) {
      const float moved = (at - o->carvedAt_).magnitude();
      if (checkMoves) {
        o->stillFor_ = (at - o->lastSeenAt_).magnitude() > STILL_STEP ? 0.0f : o->stillFor_ + std::max(0.0f, dt);
        o->lastSeenAt_ = at;
      }
      const bool settled = o->carvingTimeToStationary > 0 && o->stillFor_ >= o->carvingTimeToStationary &&
                           (moved > std::min(SETTLE_OFFSET, threshold) || o->carvedGrown_);
      bool changed = moved > threshold || settled || (dims - o->carvedDims_).magnitude() > 1e-3f ||
                     o->shape != o->carvedShape_ ||
                     (o->shape == NavMeshObstacleShape::Box && std::fabs(Mathf::DeltaAngle(yaw, o->carvedYaw_)) > 1.0f);
      if (!changed) continue;
      Uncarve(o);
    }
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) || dims.x <= 0 || dims.y <= 0) continue;
    const Vector3 seen = at;
    at += lead;
    dtObstacleRef ref = 0;
    // The baked mesh keeps an agent radius from walls; carve the same margin round obstacles,
    // and reach down a step so the floor they stand on is cut despite voxel rounding.
    // Cut ahead of a moving obstacle, the hole also grows by the lead, so the side it runs
    // away from stays cut as far as it was.
    const bool grown = lead.sqrMagnitude() > 0;
    const float pad = m.settings.agentRadius + (grown ? leadBy : 0.0f);
    const float below = m.settings.agentClimb;
    auto add = [&]() -> dtStatus {
      if (o->shape == NavMeshObstacleShape::Box) {
        const float c[3] = {at.x, at.y - below * 0.5f, at.z};
        const float half[3] = {dims.x * 0.5f + pad, (dims.y + below) * 0.5f, dims.z * 0.5f + pad};
        // Detour's box angle turns +z toward +x, as a positive yaw does here.
        return m.tileCache->addBoxObstacle(c, half, yaw * Mathf::Deg2Rad, &ref);
      }
      const float base[3] = {at.x, at.y - dims.y * 0.5f - below, at.z};
      return m.tileCache->addObstacle(base, dims.x + pad, dims.y + below, &ref);
    };
    dtStatus st = add();
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
      FlushTiles();
      st = add();
    }
    if (dtStatusFailed(st)) {
      Log::Warning("NavMeshObstacle on " + o->name() + ": too many obstacles, this one is not carved");
      continue;
    }
    ++m.carves;
    o->ref_ = ref;
    o->carvedAt_ = at;
    o->carvedGrown_ = grown;
    o->lastSeenAt_ = seen;
    o->stillFor_ = 0;
    o->carvedDims_ = dims;
    o->carvedYaw_ = yaw;
    o->carvedShape_ = o->shape;
    m.tilesDirty = true;
  }
}

}  // namespace engine
