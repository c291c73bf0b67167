#pragma once
// The physics system: one Bullet world per Runtime, stepped in the fixed step. Components
// register with it when enabled; it keeps Bullet in step with the transforms and sends
// trigger events after every step.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_types.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btCollisionShape;
class btDbvtBroadphase;
class btSphereShape;
struct btBroadphaseProxy;

namespace engine {

class Collider;
class Rigidbody;
class Joint;
class CharacterController;

class PhysicsWorld final : public EngineSystem {
 public:
  /// The current Runtime's world, made and registered on first use.
  static PhysicsWorld* Get();
  /// The current Runtime's world if one exists (nullptr otherwise; never creates).
  static PhysicsWorld* Find();
  /// The box world queries find `c` by, as of the last sync: its own, or its rigidbody's for
  /// a part of one. No ray meets `c` that misses this box (up to the shapes' margins).
  /// False when `c` is not in a world.
  static bool QueryBounds(const Collider* c, Bounds& out);
  ~PhysicsWorld() override;

  void FixedStep(float dt) override;
  void FrameStart() override;

  Vector3 gravity() const { return gravity_; }
  void set_gravity(Vector3 g);
  bool queriesHitTriggers = false;   ///< what UseGlobal means for queries
  bool autoSyncTransforms = false;   ///< sync before every query instead of once a frame/step

  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  bool LayersCollide(int a, int b) const;

  /// Pushes moved transforms into Bullet now.
  void SyncTransforms();
  /// Syncs if this frame/step has not been synced yet (or always with autoSyncTransforms).
  void SyncForQuery();

  // Queries (see Physics for the meaning of the arguments).
  bool Raycast(Vector3 origin, Vector3 dir, float maxDistance, int mask, QueryTriggerInteraction q, RaycastHit* hit);
  int RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int mask, QueryTriggerInteraction q,
                 std::vector<RaycastHit>& out);
  bool SphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance, int mask, QueryTriggerInteraction q,
                  RaycastHit* hit);
  /// Writes up to `cap` colliders; returns the count written. `stopAtFirst` for CheckSphere.
  int OverlapSphere(Vector3 c, float r, Collider** out, int cap, int mask, QueryTriggerInteraction q,
                    bool stopAtFirst = false);

  btDiscreteDynamicsWorld* bulletWorld() const;
  /// Collider for a Bullet object and compound child index (-1 = none), or nullptr.
  static Collider* ColliderOf(const btCollisionObject* o, int childIndex);
  /// Layer of the object a Bullet object stands for.
  static int LayerOf(const btCollisionObject* o);
  static bool IsTriggerObject(const btCollisionObject* o);
  /// Number of physics steps taken.
  uint64_t stepCount() const { return stepCount_; }
  int triggerPairCount() const { return static_cast<int>(pairs_.size()); }

  // Registration (components call these).
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  /// Drops every trace of a collider that is being deleted (no events).
  void ForgetCollider(Collider* c);
  void ColliderChanged(Collider* c);
  void AddRigidbody(Rigidbody* rb);
  void RemoveRigidbody(Rigidbody* rb);
  void ForgetRigidbody(Rigidbody* rb);
  void RigidbodyChanged(Rigidbody* rb);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);
  /// A joint may be ready to connect now (a body entered the world, a joint was dropped or
  /// changed): the next step asks the waiting joints again. Steps in between skip them.
  void MarkJointsPending() { jointsPending_ = true; }
  /// Adds / removes a Bullet object (with the world's filter).
  void AddObject(btCollisionObject* o);
  void RemoveObject(btCollisionObject* o);
  /// Redoes an object's broadphase box after its pose changed (and notes it as current).
  void UpdateBox(btCollisionObject* o);
  /// Wakes sleeping bodies whose boxes touch the given box.
  void WakeBodiesIn(Vector3 mn, Vector3 mx);
  /// A body was put to sleep outside the step.
  void NoteSleeper() { mayHaveSleepers_ = true; }

 private:
  PhysicsWorld();
  struct Impl;
  struct TriggerPair {
    int idA = 0, idB = 0;  ///< collider instance ids, idA < idB
    Ref<Collider> a, b;
    bool operator<(const TriggerPair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
    bool operator==(const TriggerPair& o) const { return idA == o.idA && idB == o.idB; }
  };
  void Refresh(GameObject* go);
  void SyncCollider(Collider* c);
  void SyncRigidbody(Rigidbody* rb);
  void WriteBack();
  void UpdateTriggers();
  void CollectTriggerPairs(std::vector<TriggerPair>& out);
  void Deliver(const TriggerPair& p, bool enter);
  void DropPairsOf(Collider* c);
  void ReaddAll();
  // The by-layer lists: an object's user index 2 is the layer it is listed under (-1: none).
  void IndexObject(btCollisionObject* o);
  void UnindexObject(btCollisionObject* o);
  void ReindexIfMoved(btCollisionObject* o);

  std::unique_ptr<Impl> impl_;
  Vector3 gravity_{0, -9.81f, 0};
  std::array<uint32_t, 32> layerMatrix_{};  ///< bit j of row i set = layers i and j collide
  std::vector<Collider*> colliders_;        ///< every collider in the world
  std::vector<Rigidbody*> bodies_;
  /// The bodies in the Bullet world, in the order of bodies_ (the parked ones of living
  /// characters' ragdolls are most of bodies_); rebuilt after a body comes or goes.
  const std::vector<Rigidbody*>& Simulated();
  std::vector<Rigidbody*> simulated_;
  bool simulatedStale_ = true;
  std::vector<Rigidbody*> scratchBodies_;
  std::vector<Joint*> joints_;
  std::vector<TriggerPair> pairs_;  ///< touching trigger pairs, sorted
  std::vector<TriggerPair> scratchPairs_;
  // Kept between steps so that a step in steady play allocates nothing.
  std::vector<TriggerPair> scratchExits_, scratchEnters_;
  std::vector<Joint*> scratchJoints_;
  /// Objects in the broadphase by layer, as of the last sync, in the order they came.
  std::array<std::vector<btCollisionObject*>, 32> byLayer_;
  /// Most members a masked overlap query scans from the lists rather than the tree.
  static constexpr size_t SMALL_LAYER_SCAN = 64;
  uint64_t stepCount_ = 0;
  bool jointsPending_ = true;
  bool mayHaveSleepers_ = true;  ///< false: no dynamic body in the world sleeps
  uint64_t syncFrame_ = ~0ull, syncStep_ = ~0ull;
  bool inWriteBack_ = false;
  friend struct WorldRegistry;
};

}  // namespace engine
