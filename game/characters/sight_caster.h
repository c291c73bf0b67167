#pragma once
// The rays of one sight sweep, answered without walking the physics broadphase once a ray.
// The objects a ray of the sweep could meet are gathered once a sweep from the same
// broadphase; each ray then picks, with Bullet's own box test on the broadphase leaves, the
// objects Bullet's ray would try. Capsules and spheres (the characters) are met by exact
// geometry. Bullet's ray does not meet shapes exactly (it claims a hit once its iteration
// comes within a centimetre or so of a surface, and on a box sometimes where the ray only
// crosses the plane of one of its faces), so where the geometry alone cannot be sure of
// Bullet's answer (a ray passing near a capsule, starting at it, meeting it at the very end;
// every box and every other shape) that object is tried with Bullet's single-object ray test,
// the one its world ray runs. Where two colliders are met at almost the same distance the
// whole ray goes through the physics world. So the first collider met is the one
// Physics::Raycast reports, and its distance the same within a few centimetres.
#include <cstdint>
#include <vector>

#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

class btCollisionObject;
struct btDbvtNode;
template <typename T>
class btAlignedObjectArray;

namespace engine {
class Collider;
}

namespace game {

class SightCaster {
 public:
  /// How sure the caster is of a ray's first hit without the physics world's full ray.
  enum class Answer { Miss, Hit, Unsure };
  /// A collider gathered for the sweep: what it is and the box the broadphase knows it by.
  struct Candidate {
    engine::Collider* collider = nullptr;
    engine::Vector3 min, max;
  };

  SightCaster();
  ~SightCaster();
  SightCaster(const SightCaster&) = delete;
  SightCaster& operator=(const SightCaster&) = delete;

  /// Gathers what a ray of at most `reach` from `origin` could meet through `mask` (triggers
  /// never). False without a physics world (every ray then misses, as Physics::Raycast does).
  bool Gather(engine::Vector3 origin, float reach, int mask);
  /// The colliders gathered (a rigidbody's parts each once).
  const std::vector<Candidate>& Candidates() const { return candidates; }
  /// The first collider the ray from the gathered origin meets within `maxDistance`, as
  /// Physics::Raycast with QueryTriggerInteraction::Ignore answers; `dir` need not be unit.
  bool Raycast(engine::Vector3 dir, float maxDistance, engine::RaycastHit& hit);
  /// The answer without the physics world's full ray: Unsure when only that can tell.
  /// `exactTries` counts the objects tried one by one with Bullet's ray test.
  Answer Solve(engine::Vector3 dir, float maxDistance, engine::Collider*& collider, float& distance,
               int* exactTries = nullptr) const;

  /// Rays answered without the physics world's full ray, the single-object ray tests they
  /// ran, and rays handed to the physics world, since the start.
  static uint64_t ShapeAnswers() { return shapeAnswers; }
  static uint64_t ObjectTries() { return objectTries; }
  static uint64_t WorldAnswers() { return worldAnswers; }
  /// The shapes sweeps meet, for counting which of them go to Bullet's single-object test.
  enum class Shape : uint8_t { Sphere, Capsule, Box, Compound, Mesh, Other, COUNT };
  /// Single-object ray tests run on objects of shape `s` since the start, and how many met.
  static uint64_t ObjectTries(Shape s) { return shapeTries[static_cast<int>(s)]; }
  static uint64_t ObjectTryHits(Shape s) { return shapeTryHits[static_cast<int>(s)]; }
  /// A ray passing farther than this from a capsule or sphere is taken to miss it, and one
  /// going this deep into it to meet it where the geometry says (Bullet's ray claims a hit
  /// once within about 0.01 of the surface).
  static constexpr float CLEAR = 0.05f;
  /// Hits of two colliders closer than this may come in either order.
  static constexpr float TIE = 0.1f;
  /// Within this of a box's face, edges or the ray's end Bullet's answer is not taken as known.
  static constexpr float BOX_CLEAR = 0.1f;
  /// A ray meeting a face more slanting than this (the cosine to its normal) is left to Bullet:
  /// its hit may lie up to about 0.01 / cosine before the face.
  static constexpr float BOX_MIN_COSINE = 0.2f;

 private:
  enum class Kind : uint8_t { Sphere, Capsule, Box, Tried };
  struct Object {
    const btCollisionObject* object = nullptr;
    Kind kind = Kind::Tried;
    Shape shape = Shape::Other;
    int candidate = 0;                     ///< its first collider in candidates
    engine::Vector3 leafMin, leafMax;      ///< its broadphase leaf
    engine::Vector3 centre, axis;          ///< sphere, capsule or box, world
    float radius = 0, halfHeight = 0;
    engine::Vector3 boxAxes[3];            ///< a box's own axes, world
    engine::Vector3 halfExtents;           ///< a box's, margin included
  };
  struct Visitor;
  void AddObject(const btCollisionObject* object, const btDbvtNode* leaf);
  /// Bullet's own ray test of the object alone (all parts of a rigidbody).
  bool TryObject(const Object& o, engine::Vector3 to, float maxDistance, float& t, engine::Collider*& collider) const;

  engine::Vector3 origin;
  int mask = 0;
  bool haveWorld = false;
  std::vector<Candidate> candidates;
  std::vector<Object> objects;
  btAlignedObjectArray<const btDbvtNode*>* stack;
  static inline uint64_t shapeAnswers = 0, objectTries = 0, worldAnswers = 0;
  static inline uint64_t shapeTries[static_cast<int>(Shape::COUNT)] = {}, shapeTryHits[static_cast<int>(Shape::COUNT)] = {};
};

}  // namespace game
