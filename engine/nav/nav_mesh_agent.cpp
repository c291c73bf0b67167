#include "engine/nav/nav_mesh_agent.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_system_impl.h"

namespace engine {

namespace {

constexpr int FIRST_CAPACITY = 256;
// The crowd sizes every corridor for this many polygons.
constexpr int CROWD_MAX_PATH = 256;
// A cut path is planned on when fewer polygons than this are left in the corridor; the crowd
// itself looks 10 ahead.
constexpr int REPLAN_AHEAD = 24;
// Closer than this (path length, metres) counts as arrived.
constexpr float ARRIVE_EPSILON = 0.05f;
// How far a followed target may move (metres, over the ground) and still only move the path's
// end: about an agent's width, so the path it had stays a good one.
constexpr float FOLLOW_SLIDE = 0.5f;
constexpr float DESTINATION_SNAP[3] = {2.0f, 4.0f, 2.0f};
// Relative and absolute (metres) margin by which the line to a path's end must exceed a
// distance to tell that the path does, without measuring it.
constexpr float REMAINING_BOUND_SLACK = 1e-4f;
// A destination this near its polygon's edge (metres, over the ground) is left to the search.
constexpr float SNAP_EDGE_MARGIN = 1e-3f;

float NonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

void SetAvoidanceParams(dtCrowd* crowd) {
  // Velocity-sampling budgets from cheap to thorough.
  static constexpr unsigned char LEVELS[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = LEVELS[i][0];
    p.adaptiveRings = LEVELS[i][1];
    p.adaptiveDepth = LEVELS[i][2];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
}

}  // namespace

bool ObstacleAvoidanceTypeFromName(std::string_view name, ObstacleAvoidanceType& out) {
  static constexpr std::pair<std::string_view, ObstacleAvoidanceType> NAMES[] = {
      {"None", ObstacleAvoidanceType::None},
      {"LowQuality", ObstacleAvoidanceType::LowQuality},
      {"MedQuality", ObstacleAvoidanceType::MedQuality},
      {"GoodQuality", ObstacleAvoidanceType::GoodQuality},
      {"HighQuality", ObstacleAvoidanceType::HighQuality}};
  for (const auto& [n, type] : NAMES)
    if (n == name) {
      out = type;
      return true;
    }
  return false;
}

// ---- component ----

void NavMeshAgent::OnEnable() {
  if (NavMeshSystem* s = NavMeshSystem::Get()) s->RegisterAgent(this);
}
void NavMeshAgent::OnDisable() {
  if (NavMeshSystem* s = NavMeshSystem::Find()) s->UnregisterAgent(this);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  NavMeshSystem* s = NavMeshSystem::Find();
  return s && s->AgentSetDestination(this, target);
}
void NavMeshAgent::ResetPath() {
  wantsPath_ = false;
  arrived_ = false;
  if (NavMeshSystem* s = NavMeshSystem::Find()) s->AgentResetPath(this);
}
bool NavMeshAgent::Warp(Vector3 position) {
  NavMeshSystem* s = isActiveAndEnabled() ? NavMeshSystem::Find() : nullptr;
  return s && s->AgentWarp(this, position, false);
}
void NavMeshAgent::Move(Vector3 offset) {
  if (NavMeshSystem* s = NavMeshSystem::Find()) s->AgentMove(this, offset);
}
float NavMeshAgent::remainingDistance() const {
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  return s ? s->AgentRemainingDistance(this) : Mathf::Infinity;
}
bool NavMeshAgent::RemainingDistanceExceeds(float distance) const {
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  return s ? s->AgentRemainingDistanceExceeds(this, distance) : Mathf::Infinity > distance;
}
NavMeshPathStatus NavMeshAgent::pathStatus() const {
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  return s ? s->AgentPathStatus(this) : NavMeshPathStatus::PathInvalid;
}
bool NavMeshAgent::hasPath() const {
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  return s && s->AgentHasPath(this);
}
bool NavMeshAgent::isOnNavMesh() const {
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  return s && s->AgentOnMesh(this);
}
void NavMeshAgent::set_isStopped(bool stopped) {
  stopped_ = stopped;
  NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr;
  if (s && stopped) {
    dtCrowdAgent* ag = s->impl_->crowd->getEditableAgent(crowdIndex_);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
  }
  if (s) s->ApplyAgentParams(this);
}
Vector3 NavMeshAgent::nextPosition() const {
  NavMeshSystem* s = NavMeshSystem::Find();
  return s ? s->AgentPosition(this) : transform()->position();
}
void NavMeshAgent::set_nextPosition(Vector3 p) {
  if (NavMeshSystem* s = crowdIndex_ >= 0 ? NavMeshSystem::Find() : nullptr) s->AgentWarp(this, p, true);
}
Vector3 NavMeshAgent::velocity() const {
  NavMeshSystem* s = NavMeshSystem::Find();
  return s ? s->AgentVelocity(this, false) : Vector3::zero();
}
void NavMeshAgent::set_velocity(Vector3 v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
    Log::Warning("NavMeshAgent.velocity: the velocity must be finite");
    return;
  }
  hasVelocityOverride_ = true;
  velocityOverride_ = v;
}
Vector3 NavMeshAgent::desiredVelocity() const {
  NavMeshSystem* s = NavMeshSystem::Find();
  return s ? s->AgentVelocity(this, true) : Vector3::zero();
}
bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
  path.ClearCorners();
  NavMeshSystem* s = NavMeshSystem::Find();
  return s && s->CalculatePath(nextPosition(), target, areaMask, path);
}

// ---- the system's side ----

void NavMeshSystem::RegisterAgent(NavMeshAgent* a) {
  auto& list = impl_->agents;
  if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
  a->destination_ = a->transform()->position();
  a->wantsPath_ = false;
  a->arrived_ = false;
  a->warnedOffMesh_ = false;
  if (EnsureReady()) AddToCrowd(a);
}

void NavMeshSystem::UnregisterAgent(NavMeshAgent* a) {
  RemoveFromCrowd(a);
  auto& list = impl_->agents;
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
  a->wantsPath_ = false;
}

void NavMeshSystem::RemoveFromCrowd(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (a->crowdIndex_ >= 0 && m.crowd) {
    m.crowd->removeAgent(a->crowdIndex_);
    m.slots[static_cast<size_t>(a->crowdIndex_)] = nullptr;
  }
  a->crowdIndex_ = -1;
}

void NavMeshSystem::ApplyAgentParams(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (a->crowdIndex_ < 0 || !m.crowd) return;
  dtCrowdAgentParams p{};
  p.radius = std::max(0.01f, NonNegative(a->radius));
  p.height = std::max(0.01f, NonNegative(a->height));
  p.maxAcceleration = NonNegative(a->acceleration);
  p.maxSpeed = (a->stopped_ || a->arrived_) ? 0.0f : NonNegative(a->speed);
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a->obstacleAvoidanceType != ObstacleAvoidanceType::None) {
    p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(static_cast<int>(a->obstacleAvoidanceType) - 1, 0, 3));
  }
  // Agents with the same area mask share one of the crowd's filters.
  p.queryFilterType = 0;
  for (unsigned char i = 0; i < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++i) {
    dtQueryFilter* f = m.crowd->getEditableFilter(i);
    if (f->getIncludeFlags() == static_cast<unsigned short>(a->areaMask & 0xffff)) {
      p.queryFilterType = i;
      break;
    }
    if (f->getIncludeFlags() == 0) {
      f->setIncludeFlags(static_cast<unsigned short>(a->areaMask & 0xffff));
      p.queryFilterType = i;
      break;
    }
  }
  p.userData = a;
  dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
  // Called for every agent every frame: most frames nothing changed.
  const dtCrowdAgentParams& q = ag->params;
  if (q.radius == p.radius && q.height == p.height && q.maxAcceleration == p.maxAcceleration &&
      q.maxSpeed == p.maxSpeed && q.collisionQueryRange == p.collisionQueryRange &&
      q.pathOptimizationRange == p.pathOptimizationRange && q.separationWeight == p.separationWeight &&
      q.updateFlags == p.updateFlags && q.obstacleAvoidanceType == p.obstacleAvoidanceType &&
      q.queryFilterType == p.queryFilterType && q.userData == p.userData)
    return;
  // An agent that starts avoiding gathers the walls round it again (it kept only its polygon).
  if ((p.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE) && !(ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE))
    ag->boundary.reset();
  m.crowd->updateAgentParameters(a->crowdIndex_, &p);
}

bool NavMeshSystem::GrowCrowd() {
  Impl& m = *impl_;
  const int capacity = m.capacity ? m.capacity * 2 : FIRST_CAPACITY;
  float maxRadius = 2.0f;
  for (NavMeshAgent* a : m.agents) maxRadius = std::max(maxRadius, NonNegative(a->radius));
  dtCrowd* crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, maxRadius, m.mesh)) {
    dtFreeCrowd(crowd);
    Log::Error("NavMeshSystem: could not make room for more agents");
    return false;
  }
  SetAvoidanceParams(crowd);
  // Filter 0 walks everything; the others are handed out per area mask.
  crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
  for (int i = 1; i < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++i) crowd->getEditableFilter(i)->setIncludeFlags(0);
  dtCrowd* old = m.crowd;
  std::vector<NavMeshAgent*> moved = m.slots;
  std::vector<Vector3> positions;
  for (NavMeshAgent* a : moved) positions.push_back(a ? FromDt(old->getAgent(a->crowdIndex_)->npos) : Vector3());
  m.crowd = crowd;
  m.capacity = capacity;
  m.slots.assign(static_cast<size_t>(capacity), nullptr);
  for (size_t i = 0; i < moved.size(); ++i) {
    NavMeshAgent* a = moved[i];
    if (!a) continue;
    a->crowdIndex_ = -1;
    float p[3];
    ToDt(positions[i], p);
    dtCrowdAgentParams params = old->getAgent(static_cast<int>(i))->params;
    int idx = crowd->addAgent(p, &params);
    if (idx < 0) continue;
    m.slots[static_cast<size_t>(idx)] = a;
    a->crowdIndex_ = idx;
    ApplyAgentParams(a);
    if (a->wantsPath_) AgentSetDestination(a, a->destination_);
  }
  dtFreeCrowd(old);
  return true;
}

bool NavMeshSystem::AddToCrowd(NavMeshAgent* a, bool reportOffMesh) {
  Impl& m = *impl_;
  if (!m.query) return false;
  if (a->crowdIndex_ >= 0) return true;
  if (!m.crowd && !GrowCrowd()) return false;
  // As far round as a warp looks: an agent enabled where a carved hole is (a character getting
  // up beside the player) stands at the hole's edge, as the warp that follows would put it.
  const float r = std::max(DESTINATION_SNAP[0], 2.0f * NonNegative(a->radius));
  const float extents[3] = {r, std::max(1.0f, NonNegative(a->height)), r};
  float p[3], snapped[3];
  ToDt(a->transform()->position() - Vector3(0, a->baseOffset, 0), p);
  dtPolyRef ref = 0;
  dtQueryFilter filter = MaskFilter(a->areaMask);
  m.query->findNearestPoly(p, extents, &filter, &ref, snapped);
  if (!ref) {
    if (reportOffMesh && !a->warnedOffMesh_)
      Log::Warning("NavMeshAgent on " + a->name() + ": not close enough to the navigation mesh to be placed");
    a->warnedOffMesh_ = a->warnedOffMesh_ || reportOffMesh;
    return false;
  }
  dtCrowdAgentParams params{};
  params.radius = 0.5f;
  params.height = 2.0f;
  int idx = m.crowd->addAgent(snapped, &params);
  if (idx < 0) {
    if (!GrowCrowd()) return false;
    idx = m.crowd->addAgent(snapped, &params);
    if (idx < 0) return false;
  }
  m.slots.resize(static_cast<size_t>(m.capacity), nullptr);
  m.slots[static_cast<size_t>(idx)] = a;
  a->crowdIndex_ = idx;
  a->remainingValid_ = false;
  ApplyAgentParams(a);
  if (a->updatePosition) {
    a->transform()->set_position(FromDt(snapped) + Vector3(0, a->baseOffset, 0));
    a->lastSynced_ = a->transform()->position();
  }
  return true;
}

bool NavMeshSystem::AgentSetDestination(NavMeshAgent* a, Vector3 target) {
  Impl& m = *impl_;
  if (!EnsureReady() || a->crowdIndex_ < 0) {
    if (!a->warnedOffMesh_)
      Log::Warning("NavMeshAgent.SetDestination on " + a->name() + ": the agent is not on a navigation mesh");
    a->warnedOffMesh_ = true;
    return false;
  }
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
  dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
  const dtQueryFilter* filter = m.crowd->getFilter(ag->params.queryFilterType);
  float t[3], goal[3];
  ToDt(target, t);
  dtPolyRef goalRef = 0;
  // Chasers of a target standing still, and pets of an owner standing still, ask for the very
  // same point frame after frame (bit for bit: a zero's sign reaches the snapped point).
  const unsigned short include = filter->getIncludeFlags(), exclude = filter->getExcludeFlags();
  if (m.snapInTarget && a->snapKept_ && a->snapVersion_ == m.meshVersion && a->snapInclude_ == include &&
      a->snapExclude_ == exclude && std::memcmp(a->snapAsked_, t, sizeof t) == 0) {
    dtVcopy(goal, a->snapGoal_);
    goalRef = a->snapRef_;
  } else {
    if (!m.snapInTarget || !SnapInTarget(ag, filter, t, goal, goalRef)) {
      ++m.nearestSearches;
      m.query->findNearestPoly(t, DESTINATION_SNAP, filter, &goalRef, goal);
    }
    a->snapKept_ = goalRef != 0;
    if (goalRef) {
      a->snapVersion_ = m.meshVersion;
      a->snapInclude_ = include;
      a->snapExclude_ = exclude;
      a->snapRef_ = goalRef;
      dtVcopy(a->snapAsked_, t);
      dtVcopy(a->snapGoal_, goal);
    }
  }
  if (!goalRef || !(FollowTarget(a, goal, goalRef) || PlanCorridor(a, goal, goalRef))) return false;
  a->destination_ = FromDt(goal);
  a->wantsPath_ = true;
  a->arrived_ = false;
  a->remainingValid_ = false;
  ApplyAgentParams(a);
  return true;
}

// Chasers and pets ask for a point beside their moving target every frame, and it mostly lies
// in the polygon they already head for. Detour's nearest-polygon search scores a polygon the
// point stands over, within a climb of its surface, as distance 0 and keeps the first such one:
// polygons of one surface do not overlap, so that polygon is the search's answer, and its
// closest point the same one the search computes. Anything else is left to the search.
bool NavMeshSystem::SnapInTarget(const dtCrowdAgent* ag, const dtQueryFilter* filter, const float* target,
                                 float* snapped, unsigned int& ref) const {
  const Impl& m = *impl_;
  const dtPolyRef in = ag->targetRef;
  if (!in || ag->targetState == DT_CROWDAGENT_TARGET_NONE) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(m.mesh->getTileAndPolyByRef(in, &tile, &poly))) return false;
  // The default filter's test (the library keeps its passFilter out of line).
  if (!(poly->flags & filter->getIncludeFlags()) || (poly->flags & filter->getExcludeFlags())) return false;
  // Well inside it: a point on (or a rounding error from) an edge the polygon shares is over
  // its neighbour too, and the search may meet the neighbour first.
  if (poly->getType() != DT_POLYTYPE_GROUND) return false;
  float verts[DT_VERTS_PER_POLYGON * 3], edgeDist[DT_VERTS_PER_POLYGON], edgeT[DT_VERTS_PER_POLYGON];
  const int nv = poly->vertCount;
  for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  if (!dtDistancePtPolyEdgesSqr(target, verts, nv, edgeDist, edgeT)) return false;
  for (int i = 0; i < nv; ++i)
    if (edgeDist[i] < SNAP_EDGE_MARGIN * SNAP_EDGE_MARGIN) return false;
  bool over = false;
  if (dtStatusFailed(m.query->closestPointOnPoly(in, target, snapped, &over)) || !over) return false;
  if (std::fabs(target[1] - snapped[1]) > tile->header->walkableClimb) return false;
  ref = in;
  return true;
}

bool NavMeshSystem::FollowTarget(NavMeshAgent* a, const float* goal, unsigned int goalRef) {
  Impl& m = *impl_;
  dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
  // Only a path planned here (not one the crowd still waits on), and not one cut short.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || a->pathTruncated_ || ag->corridor.getPathCount() <= 0)
    return false;
  if (ag->partial) {
    // Out of reach (a pet whose owner stands by a crate top, a goal cut off by a hole): the
    // search walked all the agent can reach to find the nearest it can get. For a goal in the
    // same polygon, near the one searched for, that path still ends as near as it gets: only
    // its end moves, to the point of its last polygon nearest the goal.
    float planned[3], end[3];
    ToDt(a->plannedGoal_, planned);
    if (goalRef != ag->targetRef || dtVdist2DSqr(goal, planned) > FOLLOW_SLIDE * FOLLOW_SLIDE) return false;
    if (dtStatusFailed(m.query->closestPointOnPoly(ag->corridor.getLastPoly(), goal, end, nullptr))) return false;
    const int n = ag->corridor.getPathCount();
    m.polys.assign(ag->corridor.getPath(), ag->corridor.getPath() + n);
    ag->corridor.setCorridor(end, m.polys.data(), n);
    dtVcopy(ag->targetPos, goal);
    return true;
  }
  if (ag->targetRef != ag->corridor.getLastPoly()) return false;
  // A chaser asks for its moving target every frame. When the new goal lies in the polygon
  // the path ends in, or a short slide along the surface from the old goal reaches it, the
  // path's end moves there (what dtPathCorridor::moveTargetPosition is for) and the path
  // stays: no search, and the agent keeps what it knows of its neighbourhood.
  if (goalRef != ag->corridor.getLastPoly() && dtVdist2DSqr(goal, ag->targetPos) > FOLLOW_SLIDE * FOLLOW_SLIDE)
    return false;
  const dtQueryFilter* filter = m.crowd->getFilter(ag->params.queryFilterType);
  if (!ag->corridor.moveTargetPosition(goal, m.query, filter)) return false;
  // Blocked on the way (a wall between the goals): a search decides the path after all.
  if (ag->corridor.getLastPoly() != goalRef || dtVdist2D(ag->corridor.getTarget(), goal) > 1e-3f) return false;
  dtVcopy(ag->targetPos, ag->corridor.getTarget());
  ag->targetRef = goalRef;
  return true;
}

bool NavMeshSystem::PlanCorridor(NavMeshAgent* a, const float* goal, unsigned int goalRef) {
  Impl& m = *impl_;
  dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
  const dtQueryFilter* filter = m.crowd->getFilter(ag->params.queryFilterType);
  dtPolyRef startRef = ag->corridor.getFirstPoly();
  if (!goalRef || !startRef) return false;
  // Detour's corridor holds fewer polygons than its capacity (it asserts npath < maxPath):
  // a longer path is cut here, and planned on from its end as the agent gets there.
  const int room = CROWD_MAX_PATH - 1;
  m.polys.resize(static_cast<size_t>(room));
  int n = 0;
  ++m.pathSearches;
  dtStatus st = m.query->findPath(startRef, goalRef, ag->npos, goal, filter, m.polys.data(), &n, room);
  if (dtStatusFailed(st) || n <= 0) return false;
  n = std::min(n, room);
  const bool partial = m.polys[static_cast<size_t>(n - 1)] != goalRef;
  float end[3];
  dtVcopy(end, goal);
  if (partial) m.query->closestPointOnPoly(m.polys[static_cast<size_t>(n - 1)], goal, end, nullptr);
  // What the crowd does when its own path search finishes, done now so the path is known
  // in this very frame.
  ag->corridor.setCorridor(end, m.polys.data(), n);
  ag->boundary.reset();
  a->pathTruncated_ = partial && (st & DT_BUFFER_TOO_SMALL) != 0;
  ag->partial = partial && !a->pathTruncated_;
  ag->targetRef = goalRef;
  dtVcopy(ag->targetPos, goal);
  a->plannedGoal_ = FromDt(goal);
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetReplanTime = 0;
  return true;
}

void NavMeshSystem::AgentResetPath(NavMeshAgent* a) {
  if (a->crowdIndex_ < 0 || !impl_->crowd) return;
  impl_->crowd->resetMoveTarget(a->crowdIndex_);
  a->pathTruncated_ = false;
  a->remainingValid_ = false;
  ApplyAgentParams(a);
}

bool NavMeshSystem::AgentWarp(NavMeshAgent* a, Vector3 position, bool keepPath) {
  Impl& m = *impl_;
  if (!EnsureReady()) return false;
  float p[3], snapped[3];
  ToDt(position, p);
  dtPolyRef ref = 0;
  dtQueryFilter filter = MaskFilter(a->areaMask);
  m.query->findNearestPoly(p, DESTINATION_SNAP, &filter, &ref, snapped);
  if (!ref) {
    Log::Warning("NavMeshAgent.Warp on " + a->name() + ": no navigation mesh near " + position.ToString());
    return false;
  }
  RemoveFromCrowd(a);
  // Placed from the transform, so put the transform there (it is where the agent now is).
  Vector3 keep = a->transform()->position();
  a->transform()->set_position(FromDt(snapped) + Vector3(0, a->baseOffset, 0));
  bool ok = AddToCrowd(a);
  if (!a->updatePosition) a->transform()->set_position(keep);
  a->lastSynced_ = a->transform()->position();
  if (!ok) return false;
  if (keepPath && a->wantsPath_)
    AgentSetDestination(a, a->destination_);
  else
    a->wantsPath_ = false;
  a->arrived_ = false;
  return true;
}

void NavMeshSystem::AgentMove(NavMeshAgent* a, Vector3 offset) {
  Impl& m = *impl_;
  if (a->crowdIndex_ < 0 || !EnsureReady()) return;
  dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
  float p[3];
  ToDt(FromDt(ag->npos) + offset, p);
  ag->corridor.movePosition(p, m.query, m.crowd->getFilter(ag->params.queryFilterType));
  dtVcopy(ag->npos, ag->corridor.getPos());
  a->remainingValid_ = false;
  if (a->updatePosition) {
    a->transform()->set_position(FromDt(ag->npos) + Vector3(0, a->baseOffset, 0));
    a->lastSynced_ = a->transform()->position();
  }
}

float NavMeshSystem::AgentRemainingDistance(const NavMeshAgent* a) {
  Impl& m = *impl_;
  if (a->crowdIndex_ < 0 || !m.crowd) return Mathf::Infinity;
  if (a->remainingValid_) return a->remaining_;
  const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
  float d = 0;
  switch (ag->targetState) {
    case DT_CROWDAGENT_TARGET_NONE:
    case DT_CROWDAGENT_TARGET_VELOCITY:
      d = 0;
      break;
    case DT_CROWDAGENT_TARGET_FAILED:
      d = Mathf::Infinity;
      break;
    default: {
      const int npath = ag->corridor.getPathCount();
      const int maxStraight = npath + 2;
      m.straight.resize(static_cast<size_t>(maxStraight) * 3);
      m.straightFlags.resize(static_cast<size_t>(maxStraight));
      int n = 0;
      if (npath == 0 ||
          dtStatusFailed(m.query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), npath,
                                                   m.straight.data(), m.straightFlags.data(), nullptr, &n, maxStraight))) {
        d = Mathf::Infinity;
        break;
      }
      const float* prev = ag->npos;
      for (int i = 0; i < n; ++i) {
        const float* c = &m.straight[static_cast<size_t>(i) * 3];
        d += dtVdist(prev, c);
        prev = c;
      }
      if (d < ARRIVE_EPSILON) d = 0;
    }
  }
  a->remaining_ = d;
  a->remainingValid_ = true;
  return d;
}

bool NavMeshSystem::AgentRemainingDistanceExceeds(const NavMeshAgent* a, float distance) {
  Impl& m = *impl_;
  if (a->crowdIndex_ >= 0 && m.crowd && !a->remainingValid_ && std::isfinite(distance) && distance >= 0) {
    const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
    const unsigned char state = ag->targetState;
    // The path is the straight-line corners from the agent to its end, so never shorter than
    // the line between them (by far more than the rounding of summing its legs).
    if (state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_VELOCITY &&
        state != DT_CROWDAGENT_TARGET_FAILED && ag->corridor.getPathCount() > 0 &&
        dtVdist(ag->npos, ag->corridor.getTarget()) >
            std::max(distance, ARRIVE_EPSILON) * (1.0f + REMAINING_BOUND_SLACK) + REMAINING_BOUND_SLACK)
      return true;  // (and too far to count as arrived)
  }
  return AgentRemainingDistance(a) > distance;
}

NavMeshPathStatus NavMeshSystem::AgentPathStatus(const NavMeshAgent* a) const {
  if (a->crowdIndex_ < 0 || !impl_->crowd) return NavMeshPathStatus::PathInvalid;
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a->crowdIndex_);
  if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
      ag->targetState == DT_CROWDAGENT_TARGET_VELOCITY)
    return NavMeshPathStatus::PathInvalid;
  bool partial = ag->partial || ag->corridor.getLastPoly() != ag->targetRef;
  return partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

bool NavMeshSystem::AgentHasPath(const NavMeshAgent* a) const {
  if (a->crowdIndex_ < 0 || !impl_->crowd) return false;
  unsigned char s = impl_->crowd->getAgent(a->crowdIndex_)->targetState;
  return s != DT_CROWDAGENT_TARGET_NONE && s != DT_CROWDAGENT_TARGET_FAILED && s != DT_CROWDAGENT_TARGET_VELOCITY;
}

bool NavMeshSystem::AgentOnMesh(const NavMeshAgent* a) const {
  return a->crowdIndex_ >= 0 && impl_->crowd &&
         impl_->crowd->getAgent(a->crowdIndex_)->state == DT_CROWDAGENT_STATE_WALKING;
}

Vector3 NavMeshSystem::AgentPosition(const NavMeshAgent* a) const {
  if (a->crowdIndex_ < 0 || !impl_->crowd) return a->transform()->position();
  return FromDt(impl_->crowd->getAgent(a->crowdIndex_)->npos) + Vector3(0, a->baseOffset, 0);
}

Vector3 NavMeshSystem::AgentVelocity(const NavMeshAgent* a, bool desired) const {
  if (a->crowdIndex_ < 0 || !impl_->crowd) return Vector3::zero();
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a->crowdIndex_);
  return FromDt(desired ? ag->dvel : ag->vel);
}

void NavMeshSystem::KeepBoundariesSmall(const std::vector<NavMeshAgent*>& slots) {
  Impl& m = *impl_;
  // The crowd gathers the walls within an agent's collision range whenever it has walked a
  // quarter of it, or a re-cut tile took the polygons away, and uses them for nothing but
  // obstacle avoidance. An agent without avoidance keeps only the polygon it stands on, just
  // gathered where it is, so the crowd finds nothing to gather; its neighbours, and so the
  // pushes between agents, are looked up as before.
  for (NavMeshAgent* a : slots) {
    if (!a) continue;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING || (ag->params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) continue;
    const dtQueryFilter* filter = m.crowd->getFilter(ag->params.queryFilterType);
    const float range = ag->params.collisionQueryRange * 0.25f;
    if (dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) > dtSqr(range) || !ag->boundary.isValid(m.query, filter))
      ag->boundary.update(ag->corridor.getFirstPoly(), ag->npos, 0.0f, m.query, filter);
  }
}

void NavMeshSystem::UpdateAgents(float dt) {
  Impl& m = *impl_;
  if (!m.crowd) return;
  // Work on a copy: warping an agent may move it to another slot.
  std::vector<NavMeshAgent*>& slots = m.frameSlots;
  slots = m.slots;
  std::vector<Vector3>& before = m.framePositions;
  before.resize(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    NavMeshAgent* a = slots[i];
    if (!a) continue;
    // A transform moved by game code takes the agent with it.
    if (a->updatePosition && (a->transform()->position() - a->lastSynced_).sqrMagnitude() > 1e-6f) {
      AgentWarp(a, a->transform()->position() - Vector3(0, a->baseOffset, 0), true);
      if (a->crowdIndex_ < 0) continue;
    }
    ApplyAgentParams(a);
    if (before.size() < m.slots.size()) before.resize(m.slots.size());  // a warp grew the crowd
    before[static_cast<size_t>(a->crowdIndex_)] = FromDt(m.crowd->getAgent(a->crowdIndex_)->npos);
  }
  slots = m.slots;
  // A cut path is planned on before its end comes into the crowd's look-ahead.
  for (NavMeshAgent* a : slots) {
    if (!a || !a->pathTruncated_) continue;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
      a->pathTruncated_ = false;
    } else if (ag->corridor.getPathCount() < REPLAN_AHEAD) {
      float goal[3];
      dtVcopy(goal, ag->targetPos);
      PlanCorridor(a, goal, ag->targetRef);
    }
  }
  if (dt > 0) {
    if (m.smallBoundaries) KeepBoundariesSmall(slots);
    m.crowd->update(dt, nullptr);
  }
  for (NavMeshAgent* a : slots) {
    if (!a) continue;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(a->crowdIndex_);
    // The crowd's own re-plans (after a carve, or near the end of a partial path) merge its
    // search into the corridor and can fill it to capacity, which Detour asserts against:
    // they are planned here instead, before the crowd takes up their result.
    if (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
        ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
      float goal[3];
      dtVcopy(goal, ag->targetPos);
      if (!PlanCorridor(a, goal, ag->targetRef)) m.crowd->resetMoveTarget(a->crowdIndex_);
    }
    if (a->hasVelocityOverride_) {
      a->hasVelocityOverride_ = false;
      float p[3];
      ToDt(before[static_cast<size_t>(a->crowdIndex_)] + a->velocityOverride_ * dt, p);
      ag->corridor.movePosition(p, m.query, m.crowd->getFilter(ag->params.queryFilterType));
      dtVcopy(ag->npos, ag->corridor.getPos());
      ToDt(a->velocityOverride_, ag->vel);
    }
    a->remainingValid_ = false;
    bool wasArrived = a->arrived_;
    a->arrived_ = false;
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && !a->pathTruncated_) {
      const float threshold = std::max(NonNegative(a->stoppingDistance), ARRIVE_EPSILON);
      // The path is never shorter than the straight line, so only measure it when close.
      if (dtVdist(ag->npos, ag->corridor.getTarget()) <= threshold)
        a->arrived_ = AgentRemainingDistance(a) <= threshold;
    }
    if (a->arrived_ || a->stopped_) {
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
    }
    if (a->arrived_ != wasArrived) ApplyAgentParams(a);
    Transform* t = a->transform();
    if (a->updatePosition) {
      t->set_position(FromDt(ag->npos) + Vector3(0, a->baseOffset, 0));
      a->lastSynced_ = t->position();
    }
    if (a->updateRotation && dt > 0) {
      Vector3 flat(ag->vel[0], 0, ag->vel[2]);
      if (flat.sqrMagnitude() > 1e-4f)
        t->set_rotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(flat),
                                                  NonNegative(a->angularSpeed) * dt));
    }
  }
}

}  // namespace engine
