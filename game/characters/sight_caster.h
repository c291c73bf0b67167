#pragma once
// The rays of one sight sweep, answered without walking the physics broadphase once a ray.
// The objects a ray of the sweep could meet are gathered once a sweep from the same
// broadphase; each ray then picks, with Bullet's own box test on the broadphase leaves, the
// objects Bullet's ray would try. Bullet's ray does not meet shapes exactly (it claims a hit
// once its iteration comes within a centimetre or so of a surface, and on a box sometimes
// where the ray only crosses the plane of one of its faces), so capsules, spheres and boxes
// are answered by geometry only where Bullet's answer is clear-cut: a ray going well into a
// capsule, entering a box face, starting on or leaving the shape. Every other object (near an
// edge, grazing, every other shape) is tried with Bullet's single-object ray test, the one its
// world ray runs, and so is every geometric hit within TIE of another collider's. So the first
// collider met is the one Physics::Raycast reports, and its distance the same within a few
// centimetres; only two of Bullet's answers at the very same distance go to the world's ray.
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
  /// The same for rays from `origin` that all end inside the box `lo`..`hi` (which holds the
  /// origin): a sweep's fan touches far fewer objects than the ball of its reach.
  bool Gather(engine::Vector3 origin, engine::Vector3 lo, engine::Vector3 hi, int mask);
  /// Whether the segment `from`..`to` meets the box `lo`..`hi` (its ends included).
  static bool SegmentMeetsBox(engine::Vector3 from, engine::Vector3 to, engine::Vector3 lo, engine::Vector3 hi);
  /// Whether the last Gather listed what the broadphase holds about it (false without a world,
  /// or with a broadphase the caster does not know: then nothing is listed).
  bool Gathered() const { return haveWorld; }
  /// The colliders gathered (a rigidbody's parts each once).
  const std::vector<Candidate>& Candidates() const { return candidates; }
  /// The first collider the ray from the gathered origin meets within `maxDistance`, as
  /// Physics::Raycast with QueryTriggerInteraction::Ignore answers; `dir` need not be unit.
  bool Raycast(engine::Vector3 dir, float maxDistance, engine::RaycastHit& hit);
  /// The same answer's collider and distance only (no hit point or normal to work out).
  bool RaycastCollider(engine::Vector3 dir, float maxDistance, engine::Collider*& collider, float& distance);
  /// The answer without the physics world's full ray: Unsure when only that can tell.
  /// `exactTries` counts the objects tried one by one with Bullet's ray test.
  Answer Solve(engine::Vector3 dir, float maxDistance, engine::Collider*& collider, float& distance,
               int* exactTries = nullptr) const;

  /// Rays answered without the physics world's full ray, the single-object ray tests they
  /// ran, and rays handed to the physics world, since the start.
  static uint64_t ShapeAnswers() { return shapeAnswers; }
  static uint64_t ObjectTries() { return objectTries; }
  static uint64_t WorldAnswers() { return worldAnswers; }
  /// Single-object ray tests left out since the start: a nearer answer of Bullet's was already
  /// known beyond doubt.
  static uint64_t SkippedTries() { return skippedTries; }
  /// Whether objects behind a nearer answer of Bullet's are left out (on), or every object a
  /// ray's leaf test lets through is answered (kept to check the two against each other).
  static void SetLeaveOut(bool on) { leaveOut = on; }
  /// The shapes sweeps meet, for counting which of them go to Bullet's single-object test.
  enum class Shape : uint8_t { Sphere, Capsule, Box, Compound, Mesh, Other, COUNT };
  /// Single-object ray tests run on objects of shape `s` since the start, and how many met.
  static uint64_t ObjectTries(Shape s) { return shapeTries[static_cast<int>(s)]; }
  static uint64_t ObjectTryHits(Shape s) { return shapeTryHits[static_cast<int>(s)]; }
  /// Objects of shape `s` a ray's leaf test let through that the geometry answered alone.
  static uint64_t GeometryAnswers(Shape s) { return shapeGeometry[static_cast<int>(s)]; }
  /// A ray passing farther than this from a capsule or sphere is taken to miss it, and one
  /// going this deep into it to meet it where the geometry says (Bullet's ray claims a hit
  /// once within about 0.01 of the surface).
  static constexpr float CLEAR = 0.05f;
  /// Hits of two colliders closer than this may come in either order.
  static constexpr float TIE = 0.1f;
  /// A ray meeting a box face more slanting than this (the cosine to its normal) is left to
  /// Bullet: its hit may lie up to 0.01 / cosine before the face.
  static constexpr float BOX_MIN_COSINE = 0.2f;
  /// A ray starting at least this far off a capsule or sphere (a box), and leaving it or running
  /// level with it (a box: leaving it; level with it, from CLEAR off it), misses it. Nearer,
  /// Bullet's slack may still claim a hit (seen up to 0.0043 off a capsule, 0.02 over a box).
  static constexpr float AWAY_ROUND = 0.006f, AWAY_BOX = 0.012f;

 private:
  enum class Kind : uint8_t { Sphere, Capsule, Box, Tried };
  struct Object {
    const btCollisionObject* object = nullptr;
    bool prepared = false;                 ///< its shape read (by Prepare)
    Kind kind = Kind::Tried;
    Shape shape = Shape::Other;
    int candidate = 0;                     ///< its first collider in candidates
    engine::Vector3 leafMin, leafMax;      ///< its broadphase leaf
    engine::Vector3 centre, axis;          ///< sphere, capsule or box, world
    float radius = 0, halfHeight = 0;
    int upAxis = 1;                        ///< a capsule's, in its own frame
    engine::Vector3 boxAxes[3];            ///< a box's own axes, world
    engine::Vector3 halfExtents;           ///< a box's, margin included
  };
  struct Visitor;
  void AddObject(const btCollisionObject* object, const btDbvtNode* leaf);
  /// Reads the object's shape and place into its entry.
  void Prepare(Object& o) const;
  /// Bullet's own ray test of the object alone (all parts of a rigidbody).
  bool TryObject(const Object& o, engine::Vector3 to, float maxDistance, float& t, engine::Collider*& collider) const;

  /// A collider one ray meets: by the geometry, or by Bullet's test (exact).
  struct Met {
    float t;
    engine::Collider* who;
    int object;
    bool exact;
  };
  engine::Vector3 origin;
  int mask = 0;
  bool haveWorld = false;
  std::vector<Candidate> candidates;
  mutable std::vector<Object> objects;  ///< prepared as rays first meet their leaves
  mutable std::vector<Met> met;  ///< the ray being solved's, kept for its buffer
  /// An object of the ray left to Bullet's test, with the nearest its answer could be.
  struct Pending {
    float bound;
    int object;
  };
  mutable std::vector<Pending> pending;  ///< the ray being solved's, nearest bound first
  btAlignedObjectArray<const btDbvtNode*>* stack;
  static inline bool leaveOut = true;
  static inline uint64_t shapeAnswers = 0, objectTries = 0, worldAnswers = 0, skippedTries = 0;
  static inline uint64_t shapeTries[static_cast<int>(Shape::COUNT)] = {}, shapeTryHits[static_cast<int>(Shape::COUNT)] = {},
                                shapeGeometry[static_cast<int>(Shape::COUNT)] = {};
};

}  // namespace game
