/*
 * Finds what a character sees in two stages. Colliders in reach are narrowed to the boxes of
 * possible targets, then rays are cast and the first object each one meets is sorted into enemies
 * or breakable props. Ray directions and hit distances are kept as members, because the mesh
 * builder reads them after the casting loop. The range tests at the end read no sweep results, so
 * they can be asked at any time.
 */
#include "game/characters/field_of_view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/sight_caster.h"

namespace game {

namespace {
constexpr float PLAYER_EXTRA_DISTANCE = 2.0f;
constexpr size_t KEPT_OBJECTS = 16;
const engine::Color CONE_COLOR{1.0f, 0.95f, 0.4f, 0.35f};

// Only x and z count, so height does not affect the angle. atan2 gives negative angles for
// negative z, and the wrap moves them past 180: local (1, 0, -1) gives -45, returned as 315.
float Angle360(engine::Vector3 local) {
  float a = std::atan2(local.z, local.x) * engine::Mathf::Rad2Deg;
  return a < 0 ? a + 360.0f : a;
}
}  // namespace

// With neither a viewer nor an object there is no mesh object and no filter. Frame then returns
// null and sweeps stop early.
FieldOfView::FieldOfView(Character* viewer, engine::GameObject* object) : character(viewer), mesh(std::make_shared<engine::Mesh>()) {
  if (!object && viewer) {
    // No authored view object: a translucent child just above the ground shows the cone.
    object = engine::GameObject::Create("FOV", viewer->transform());
    object->transform()->set_localPosition({0, 0.05f, 0});
    object->layer = 12;
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->shaderName = "Transparent";
    renderer->color = CONE_COLOR;
    renderer->castShadows = false;
    // The flag does two jobs: the destructor destroys the child, and Frame ignores it in favour of
    // the viewer's own transform.
    ownsMeshObject = true;
  }
  // The sweep's kept lists, sized once for what a sweep meets, so that a viewer made in play (a
  // zombie risen) allocates nothing on its first sweeps either.
  checkedObjects.reserve(KEPT_OBJECTS);
  breakableObjectsInView.reserve(KEPT_OBJECTS);
  characters.reserve(KEPT_OBJECTS);
  candidateBounds.reserve(KEPT_OBJECTS);
  meshObject = object;
  if (object) {
    engine::MeshFilter* filter = object->GetComponent<engine::MeshFilter>();
    if (!filter) filter = object->AddComponent<engine::MeshFilter>();
    meshFilter = filter;
    filter->mesh = mesh;
  }
}

// An object passed in by the caller is left alone; only the child made by the constructor is
// destroyed.
FieldOfView::~FieldOfView() {
  if (ownsMeshObject && meshObject) engine::Object::Destroy(meshObject.Get());
}

// The check comes before the assignment, so a rejected cone leaves the previous one in force.
void FieldOfView::SetParameter(const ConeFOVData& value) {
  if (value.rayCount <= 1)
    throw std::invalid_argument("ConeFOVData.rayCount is " + std::to_string(value.rayCount) +
                                "; a cone needs at least 2 rays.");
  parameter = value;
  hitDistances.reserve(static_cast<size_t>(value.rayCount));
  // Called for its side effect: the directions are made here rather than in the next sweep.
  LocalRayDirections();
  if (meshFilter) meshFilter->mesh = mesh;
}

float FieldOfView::ViewDistance() const {
  return parameter.viewDistance + (character && character->IsPlayer() ? PLAYER_EXTRA_DISTANCE : 0.0f);
}

engine::Transform* FieldOfView::Frame() const {
  if (engine::GameObject* go = meshObject.Get(); go && !ownsMeshObject) return go->transform();
  return character ? character->transform() : nullptr;
}

const std::vector<engine::Vector3>& FieldOfView::LocalRayDirections() {
  // Made again only when the cone changed (the parameter is a public field of the weapon's data).
  if (localRays.size() != static_cast<size_t>(parameter.rayCount) || localRaysFov != parameter.fov) {
    // A negative count cast straight to size_t would ask for a huge vector, hence the clamp to 0.
    localRays.resize(static_cast<size_t>(std::max(parameter.rayCount, 0)));
    for (int k = 0; k < parameter.rayCount; ++k) {
      float a = RayAngle(k) * engine::Mathf::Deg2Rad;
      localRays[static_cast<size_t>(k)] = {std::cos(a), 0.0f, std::sin(a)};
    }
    localRaysFov = parameter.fov;
  }
  return localRays;
}

// Both edges of the cone get a ray, hence the division by rayCount - 1, which needs at least 2
// rays. With fov 90 and 10 rays the step is 10 degrees: ray 0 lies at 135 and ray 9 at 45.
float FieldOfView::RayAngle(int k) const {
  float step = parameter.fov / static_cast<float>(parameter.rayCount - 1);
  return parameter.fov / 2.0f + 90.0f - static_cast<float>(k) * step;
}

void FieldOfView::DrawFieldOfView() {
  // The results are emptied before the early returns, so a sweep that cannot run reports nothing
  // instead of the previous sweep's finds.
  checkedObjects.clear();
  breakableObjectsInView.clear();
  characters.clear();
  lastSweepCastRays = false;
  engine::Transform* frame = Frame();
  if (!frame || parameter.rayCount <= 1) return;
  float d = ViewDistance();
  engine::Vector3 origin = frame->position();
  int mask = character ? character->FOVBlockLayer() : 0;
  rayDirections.resize(static_cast<size_t>(parameter.rayCount));
  const std::vector<engine::Vector3>& local = LocalRayDirections();
  // The frame's world rotation once a sweep rather than once a ray up its hierarchy: the very
  // product TransformDirection makes.
  const engine::Quaternion rotation = frame->rotation();
  // The box holds the origin and the end of each ray, and a box is convex, so it holds the full
  // length of the rays too.
  engine::Vector3 lo = origin, hi = origin;
  for (int k = 0; k < parameter.rayCount; ++k) {
    engine::Vector3 dir = rotation * local[static_cast<size_t>(k)];
    rayDirections[static_cast<size_t>(k)] = dir;
    engine::Vector3 end = origin + dir.normalized() * d;
    lo = engine::Vector3::Min(lo, end);
    hi = engine::Vector3::Max(hi, end);
  }
  if (shapeRays) {
    // Only what lies about the fan itself: the objects behind the viewer or beside its cone
    // are no ray's business.
    Caster().Gather(origin, lo, hi, mask);
    // While cones are drawn the candidate list is not refreshed, so RayMayMeetCandidate must be
    // asked only when they are not, as the loop below does.
    lastSweepCastRays = conesDrawn || ListCandidates(Caster());
  } else {
    lastSweepCastRays = conesDrawn || FindCandidates(origin, d, mask);
  }
  if (!lastSweepCastRays) return;
  hitDistances.resize(static_cast<size_t>(parameter.rayCount));
  for (int k = 0; k < parameter.rayCount; ++k) {
    engine::Vector3 dir = rayDirections[static_cast<size_t>(k)];
    engine::RaycastHit hit;
    float reach = d;
    // Undrawn, a ray that can meet no candidate could only tell where a wall is.
    if (!conesDrawn && !RayMayMeetCandidate(origin, dir, d)) {
      hitDistances[static_cast<size_t>(k)] = reach;
      continue;
    }
    // The sweep wants only what each ray meets first and how far away.
    bool met = shapeRays ? Caster().RaycastCollider(dir, d, hit.collider, hit.distance)
                         : engine::Physics::Raycast(origin, dir, hit, d, mask, engine::QueryTriggerInteraction::Ignore);
    if (met) {
      reach = hit.distance;
      if (engine::GameObject* go = hit.gameObject()) HandleObstructed(go);
    }
    hitDistances[static_cast<size_t>(k)] = reach;
  }
  if (conesDrawn) BuildMesh(frame);
}

bool FieldOfView::FindCandidates(engine::Vector3 origin, float reach, int mask) {
  // Every collider a ray of length `reach` can meet touches the ball of that radius; the
  // margin covers Bullet's tolerance on where a ray meets a rounded shape. A full buffer may
  // have left one out, so then every ray is cast.
  constexpr int CAPACITY = 512;
  constexpr float MARGIN = 0.1f;
  // Shared by all viewers and overwritten by each query, so only the first n entries mean
  // anything, and only until the next call.
  static engine::Collider* found[CAPACITY];
  candidateBounds.clear();
  everyRayMayMeet = false;
  int n = engine::Physics::OverlapSphereNonAlloc(origin, reach + MARGIN, found, CAPACITY, mask,
                                                 engine::QueryTriggerInteraction::Ignore);
  if (n >= CAPACITY) {
    everyRayMayMeet = true;
    return true;
  }
  for (int i = 0; i < n; ++i) {
    engine::GameObject* object = found[i] ? found[i]->gameObject() : nullptr;
    if (!object) continue;
    if (!IsCandidate(object)) continue;
    engine::Bounds box;
    if (!engine::PhysicsWorld::QueryBounds(found[i], box)) {
      // Without a box this collider cannot be tested against a ray, so no ray may be skipped.
      everyRayMayMeet = true;
      continue;
    }
    box.Expand(2 * MARGIN);
    candidateBounds.push_back(box);
  }
  return everyRayMayMeet || !candidateBounds.empty();
}

// One caster serves all viewers, so a sweep has to finish with it before another viewer gathers.
SightCaster& FieldOfView::Caster() {
  static SightCaster caster;
  return caster;
}

// The caster supplies a box with each collider, so unlike FindCandidates this never has to fall
// back on casting every ray.
bool FieldOfView::ListCandidates(const SightCaster& caster) {
  constexpr float MARGIN = 0.1f;
  candidateBounds.clear();
  everyRayMayMeet = false;
  for (const SightCaster::Candidate& c : caster.Candidates()) {
    engine::GameObject* object = c.collider->gameObject();
    if (!object || !IsCandidate(object)) continue;
    engine::Bounds box;
    box.SetMinMax(c.min, c.max);
    box.Expand(2 * MARGIN);
    candidateBounds.push_back(box);
  }
  return !candidateBounds.empty();
}

// The "Player" tag is read from the root, but "Breakable" from the object itself. If this accepted
// less than HandleObstructed does, rays would be skipped and targets lost.
bool FieldOfView::IsCandidate(engine::GameObject* object) const {
  engine::Transform* root = object->transform()->root();
  // The same choice HandleObstructed makes.
  return root->gameObject()->CompareTag("Player") ? IsTarget(CharacterOn(root))
                                                  : object->CompareTag("Breakable");
}

bool FieldOfView::RayMayMeetCandidate(engine::Vector3 origin, engine::Vector3 dir, float reach) const {
  if (everyRayMayMeet) return true;
  const float o[3] = {origin.x, origin.y, origin.z}, v[3] = {dir.x, dir.y, dir.z};
  for (const engine::Bounds& b : candidateBounds) {
    // The segment against the box, slab by slab.
    engine::Vector3 mn = b.min(), mx = b.max();
    const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    // t0 and t1 bound the part of the ray inside all slabs so far. With reach 10, a box lying 4 to
    // 6 straight ahead leaves 4..6 and is met; one at 12 to 14 leaves 12..10, which is empty.
    float t0 = 0, t1 = reach;
    bool meets = true;
    for (int axis = 0; axis < 3 && meets; ++axis) {
      // A ray parallel to the slab never crosses its faces, so dividing is avoided and the origin
      // itself must lie between them.
      if (std::fabs(v[axis]) < 1e-8f) {
        meets = o[axis] >= lo[axis] && o[axis] <= hi[axis];
        continue;
      }
      float a = (lo[axis] - o[axis]) / v[axis], c = (hi[axis] - o[axis]) / v[axis];
      // Along a negative direction the high face is reached first.
      if (a > c) std::swap(a, c);
      t0 = std::max(t0, a);
      t1 = std::min(t1, c);
      meets = t0 <= t1;
    }
    if (meets) return true;
  }
  return false;
}

// Neighbouring rays often meet the same object, which must be listed once. The check is per
// object, so a character with colliders on several objects can still be added more than once.
void FieldOfView::HandleObstructed(engine::GameObject* object) {
  if (std::find(checkedObjects.begin(), checkedObjects.end(), object) != checkedObjects.end()) return;
  checkedObjects.push_back(object);
  engine::Transform* root = object->transform()->root();
  if (root->gameObject()->CompareTag("Player")) {
    AddTarget(root);
  } else if (object->CompareTag("Breakable")) {
    breakableObjectsInView.emplace_back(object);
  }
}

void FieldOfView::AddTarget(engine::Transform* transform) {
  Character* target = CharacterOn(transform);
  if (IsTarget(target)) characters.emplace_back(target);
}

// Sides are monster against non-monster, so two characters on the same side never target each
// other. An invisible target is skipped unless the viewer is attacking.
bool FieldOfView::IsTarget(const Character* target) const {
  if (!target || !target->IsAlive() || !target->CanDie()) return false;
  bool viewerIsMonster = character->GetRole() == Role::Monster;
  if ((target->GetRole() == Role::Monster) == viewerIsMonster) return false;
  if (target->GetCollector()->GetResource(CollectibleType::Invisible) > 0 && !character->IsAttacking()) return false;
  return true;
}

void FieldOfView::BuildMesh(engine::Transform* frame) {
  if (!meshFilter) return;
  // The fan in the view object's own frame; sizes stay put after the first sweep.
  engine::Transform* drawn = meshObject ? meshObject->transform() : frame;
  engine::Vector3 origin = frame->position();
  vertices.resize(hitDistances.size() + 1);
  vertices[0] = drawn->InverseTransformPoint(origin);
  for (size_t k = 0; k < hitDistances.size(); ++k) {
    engine::Vector3 world = origin + rayDirections[k] * hitDistances[k];
    vertices[k + 1] = drawn->InverseTransformPoint(world);
  }
  // Each pair of neighbouring rays makes a triangle with the apex, vertex 0. Four rays give 5
  // vertices and the triangles (0,1,2), (0,2,3), (0,3,4). The subtraction needs a non-empty list,
  // which the sweep's ray count check ensures.
  triangles.resize((hitDistances.size() - 1) * 3);
  for (size_t k = 0; k + 1 < hitDistances.size(); ++k) {
    triangles[k * 3] = 0;
    triangles[k * 3 + 1] = static_cast<int>(k + 1);
    triangles[k * 3 + 2] = static_cast<int>(k + 2);
  }
  mesh->Clear();
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
}

// Only the mesh is emptied; the lists and distances of the last sweep stay.
void FieldOfView::DeleteFieldOfView() { mesh->Clear(); }

bool FieldOfView::IsInRange(engine::Vector3 point, float size) const {
  engine::Transform* frame = Frame();
  if (!frame) return false;
  engine::Vector3 origin = frame->position();
  // Distance is measured on the level, so a height difference does not put a point out of range.
  origin.y = point.y;
  float dist = engine::Vector3::Distance(point, origin);
  if (dist - size > ViewDistance()) return false;
  // Anything this close counts whatever its direction, even behind the viewer.
  if (dist - size <= character->Size()) return true;
  return IsInRangeIgnoreDistance(point, size);
}

bool FieldOfView::IsInRangeIgnoreDistance(engine::Vector3 point, float size) const {
  engine::Transform* frame = Frame();
  if (!frame) return false;
  engine::Vector3 right = frame->right();
  engine::Vector3 origin = frame->position();
  float left = Angle360(frame->InverseTransformDirection(point - right * size - origin));
  float rightAngle = Angle360(frame->InverseTransformDirection(point + right * size - origin));
  float h = parameter.fov / 2.0f;
  // The left edge is held to the cone's right limit and the right edge to its left limit, so
  // overlapping the cone is enough. With fov 90 the limits are 45 and 135: a centre at local (5.5,
  // 0, 5) lies at about 42 degrees, but with size 1 its left edge lies at 48 and it counts.
  return left >= 90.0f - h && rightAngle <= 90.0f + h;
}

}  // namespace game
