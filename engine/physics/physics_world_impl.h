#pragma once
// Internals of the physics world shared by its source files (not for game code).
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>
#include <vector>

#include "engine/physics/bullet_util.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/treeless_compound.h"

namespace engine {

namespace physics_detail {
/// A token registered with one Runtime: while it resolves, that Runtime is the one the world
/// was made for (a later Runtime may reuse the address of a destroyed one).
class RuntimeToken final : public Object {};

inline Rigidbody* OwnerOf(const btCollisionObject* o) {
  if (o->getUserIndex() == KindRigidbody) return static_cast<Rigidbody*>(o->getUserPointer());
  if (o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer())->attachedRigidbody();
  return nullptr;
}

inline bool IsDynamicBody(const btCollisionObject* o) {
  return o->getUserIndex() == KindRigidbody && !o->isStaticOrKinematicObject();
}

inline bool HasNoParts(const btCollisionObject* o) {
  return o->getUserIndex() == KindRigidbody && static_cast<Rigidbody*>(o->getUserPointer())->colliders().empty();
}

/// Step contacts: only pairs with a dynamic body, never triggers (they have their own pass).
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (PhysicsWorld::IsTriggerObject(a) || PhysicsWorld::IsTriggerObject(b)) return false;
    if (HasNoParts(a) || HasNoParts(b)) return false;
    return IsDynamicBody(a) || IsDynamicBody(b);
  }
};

/// The layer an object is listed under. The step syncs first, which lists every object under
/// its layer of that moment, so within the step this is its layer without a look at its owner.
inline int SteppedLayer(const btCollisionObject* o) {
  int l = o->getUserIndex2();
  return l >= 0 ? l : PhysicsWorld::LayerOf(o);
}

/// Checks the layer matrix every step, so layer and matrix changes apply at once.
class Dispatcher final : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* cfg, const PhysicsWorld* w) : btCollisionDispatcher(cfg), world_(w) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!a->isActive() && !b->isActive()) return false;
    if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
    if (!world_->LayersCollide(SteppedLayer(a), SteppedLayer(b))) return false;
    Rigidbody* oa = OwnerOf(a);
    return !(oa && oa == OwnerOf(b));
  }

 private:
  const PhysicsWorld* world_;
};

/// One-way query filter: a mask bit per layer, plus the trigger rule.
struct QueryFilter {
  int mask = ~0;
  bool hitTriggers = false;
  bool Accept(const btCollisionObject* o) const {
    if (HasNoParts(o)) return false;
    if (!((mask >> (PhysicsWorld::LayerOf(o) & 31)) & 1)) return false;
    return hitTriggers || !PhysicsWorld::IsTriggerObject(o);
  }
};

struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
  QueryFilter filter;
  int part = -1;
  ClosestRay(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
};

struct AllRays final : btCollisionWorld::RayResultCallback {
  struct Hit {
    const btCollisionObject* obj;
    int part;
    btScalar fraction;
    btVector3 normal;
  };
  QueryFilter filter;
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1,
                    r.m_hitFraction, n});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep every hit
  }
};

struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
  QueryFilter filter;
  int part = -1;
  ClosestSweep(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    if (r.m_hitFraction <= btScalar(1e-6)) return m_closestHitFraction;  // started inside: not a hit
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

/// Touching children of a trigger-pair test (bit per compound child; bit 0 for plain objects).
struct TouchTest final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* other = nullptr;
  uint64_t touched = 0;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() > 0) return 0;
    int idx = w0->getCollisionObject() == other ? i0 : (w1->getCollisionObject() == other ? i1 : -1);
    if (other->getUserIndex() != KindRigidbody ||
        other->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
      idx = 0;
    if (idx >= 0 && idx < 64) touched |= uint64_t(1) << idx;
    return 0;
  }
};

constexpr float MAX_RAY = 1e5f;

/// Controllers leave out, before the narrow phase, what their capsule cannot reach (off only
/// to check side by side that the answers are the same).
inline bool pruneOutOfReach = true;
inline uint64_t prunedOutOfReach = 0;  ///< objects so left out, since the program started

/// The broadphase, able to re-file an object whose box has not changed without redoing it.
class Broadphase final : public btDbvtBroadphase {
 public:
  /// Does what setAabb does when handed the box the proxy already holds, leaving the tree,
  /// the pairs and the stage lists as that call would; false (nothing done) where that is
  /// not plainly so and setAabb must do it.
  bool RefileUnchanged(btBroadphaseProxy* absproxy) {
    auto* p = static_cast<btDbvtProxy*>(absproxy);
    if (!p || !p->leaf || p->stage == STAGECOUNT) return false;
    // setAabb on the dynamic set: a leaf that already holds the box neither moves nor finds
    // new pairs; what remains is its bookkeeping, done here the same way.
    if (!p->leaf->volume.Contain(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax))) return false;
    ++m_updates_call;
    if (p->links[0]) p->links[0]->links[1] = p->links[1];
    else m_stageRoots[p->stage] = p->links[1];
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
    p->stage = m_stageCurrent;
    p->links[0] = nullptr;
    p->links[1] = m_stageRoots[m_stageCurrent];
    if (p->links[1]) p->links[1]->links[0] = p;
    m_stageRoots[m_stageCurrent] = p;
    return true;
  }
};

/// Marks a collision object's broadphase box as worked out from its current pose and shape
/// (a collider's object: only our code moves those, and every move bumps the revision).
/// Bodies are left out: the step moves them and their box also covers the CCD sweep.
inline void NoteBoxCurrent(btCollisionObject* o) {
  if (o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o->getBroadphaseHandle() &&
      o->getActivationState() != DISABLE_SIMULATION)
    o->setUserIndex3(o->getUpdateRevisionInternal());
}

inline bool BoxIsCurrent(const btCollisionObject* o) {
  return o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT &&
         o->getUserIndex3() == o->getUpdateRevisionInternal() && o->getActivationState() != DISABLE_SIMULATION;
}

/// The dynamics world. Bullet redoes every object's box each step (force-update is what keeps
/// runs repeatable); a collider whose pose and shape did not change since its box was made
/// would get the very same box, so it is only re-filed.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* d, Broadphase* bp, btConstraintSolver* s, btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, bp, s, c), broadphase_(bp) {}
  bool reuseUnchangedBoxes = true;
  uint64_t refiledBoxes = 0;  ///< boxes re-filed rather than redone, since the world was made
  /// updateSingleAabb, remembering that the box is current.
  void UpdateBox(btCollisionObject* o) {
    updateSingleAabb(o);
    NoteBoxCurrent(o);
  }
  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
      if (reuseUnchangedBoxes && BoxIsCurrent(o) && broadphase_->RefileUnchanged(o->getBroadphaseHandle())) {
        ++refiledBoxes;
        continue;
      }
      UpdateBox(o);
    }
  }

 private:
  Broadphase* broadphase_;
};

/// Compound-compound pairs: Bullet's own algorithm for them walks the two shapes' child trees
/// and keeps a hashed cache of child pairs (made and freed with each pair); without trees it
/// hands every call to the plain compound algorithm. Our bodies' compounds have no trees, so
/// such pairs get the plain algorithm from the start, with no cache to make.
struct CompoundPairs final : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* withTrees = nullptr;
  btCompoundCollisionAlgorithm::CreateFunc bulletPlain;
  btCollisionAlgorithmCreateFunc* plain = &bulletPlain;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    auto* sa = static_cast<const btCompoundShape*>(a->getCollisionShape());
    auto* sb = static_cast<const btCompoundShape*>(b->getCollisionShape());
    if (sa->getDynamicAabbTree() && sb->getDynamicAabbTree()) return withTrees->CreateCollisionAlgorithm(ci, a, b);
    return plain->CreateCollisionAlgorithm(ci, a, b);
  }
};

/// Whether a new world gives tree-less compound pairs the plain algorithm (off only to check
/// side by side that the answers are the same).
inline bool plainCompoundPairs = true;
/// Whether a new world collides tree-less compounds with TreelessCompoundAlgorithm rather than
/// Bullet's compound algorithm (off only to check side by side that the answers are the same).
inline bool treelessCompounds = true;

/// Puts TreelessCompoundAlgorithm in the dispatcher's table for every pair with a compound
/// on one side (and, through `pairs`, for compound-compound pairs without trees).
inline void UseTreelessCompounds(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config,
                                 TreelessCompoundAlgorithm::CreateFunc& first, TreelessCompoundAlgorithm::CreateFunc& second,
                                 CompoundPairs& pairs) {
  first.fallback = config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
  first.swapped = false;
  second.fallback = config.getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
  second.swapped = true;
  for (int t = 0; t < MAX_BROADPHASE_COLLISION_TYPES; ++t) {
    if (t == COMPOUND_SHAPE_PROXYTYPE) continue;
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, t, &first);
    dispatcher.registerCollisionCreateFunc(t, COMPOUND_SHAPE_PROXYTYPE, &second);
  }
  pairs.plain = &first;
}

}  // namespace physics_detail

using namespace physics_detail;

// Bullet's pools are filled in at construction, every element touched: its default of 4096
// contact manifolds is 3.4 MB. A level with 200 characters keeps under 1600 at once; past the
// pool Bullet allocates from the heap, so a larger scene still works.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 2048;
  return info;
}

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{PoolSizes()};
  CompoundPairs compoundPairs;
  TreelessCompoundAlgorithm::CreateFunc compoundFirst, compoundSecond;
  Dispatcher dispatcher;
  Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world;
  PairFilter pairFilter;
  // Overlap query state, reused so queries allocate nothing.
  btAlignedObjectArray<const btDbvtNode*> nodeStack;
  std::vector<const btCollisionObject*> candidates;
  btSphereShape castSphere{0.5f};

  explicit Impl(const PhysicsWorld* w)
      : dispatcher(&config, w), world(&dispatcher, &broadphase, &solver, &config) {
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    if (plainCompoundPairs) {
      compoundPairs.withTrees = config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
      dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &compoundPairs);
    }
    if (treelessCompounds) UseTreelessCompounds(dispatcher, config, compoundFirst, compoundSecond, compoundPairs);
    nodeStack.reserve(256);
    candidates.reserve(256);
  }
};

}  // namespace engine
