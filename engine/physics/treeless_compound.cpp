#include "engine/physics/treeless_compound.h"

#include <cstdint>
#include <new>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine::physics_detail {

// Made in Bullet's pool of algorithms, whose slots fit Bullet's own compound algorithm: a larger
// one would come from the heap each time a pair starts.
static_assert(sizeof(TreelessCompoundAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));

namespace {
/// The children's manifolds, gathered for a moment. One list for every pair (Bullet's algorithm
/// grows one for each pair it makes): a nested compound's call gathers its own only after the
/// outer call is done with the list.
btManifoldArray& Gathered() {
  thread_local btManifoldArray list;
  return list;
}
}  // namespace

TreelessCompoundAlgorithm::TreelessCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                     const btCollisionObjectWrapper* body0,
                                                     const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped), sharedManifold_(ci.m_manifold) {
  const btCollisionObjectWrapper* own = swapped_ ? body1 : body0;
  revision_ = static_cast<const btCompoundShape*>(own->getCollisionShape())->getUpdateRevision();
  MakeChildren(body0, body1);
}

TreelessCompoundAlgorithm::~TreelessCompoundAlgorithm() { FreeChildren(); }

void TreelessCompoundAlgorithm::MakeChildren(const btCollisionObjectWrapper* body0,
                                             const btCollisionObjectWrapper* body1) {
  const btCollisionObjectWrapper* own = swapped_ ? body1 : body0;
  const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
  auto* shape = static_cast<const btCompoundShape*>(own->getCollisionShape());
  count_ = shape->getNumChildShapes();
  single_ = nullptr;
  many_.resize(count_ > 1 ? count_ : 0);
  // Every child gets its algorithm up front, before any box is looked at; those whose child
  // turns out apart are freed at the end of the first call (a new pair's manifolds come and go
  // in that order).
  for (int i = 0; i < count_; ++i) {
    btCollisionObjectWrapper childWrap(own, shape->getChildShape(i), own->getCollisionObject(), own->getWorldTransform(),
                                       -1, i);
    Child(i) = m_dispatcher->findAlgorithm(&childWrap, other, sharedManifold_, BT_CONTACT_POINT_ALGORITHMS);
  }
}

void TreelessCompoundAlgorithm::FreeChild(int i) {
  btCollisionAlgorithm*& a = Child(i);
  if (!a) return;
  a->~btCollisionAlgorithm();
  m_dispatcher->freeCollisionAlgorithm(a);
  a = nullptr;
}

void TreelessCompoundAlgorithm::FreeChildren() {
  for (int i = 0; i < count_; ++i) FreeChild(i);
}

void TreelessCompoundAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
  for (int i = 0; i < count_; ++i)
    if (btCollisionAlgorithm* a = Child(i)) a->getAllContactManifolds(manifolds);
}

void TreelessCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                                 btManifoldResult* out) {
  const btCollisionObjectWrapper* own = swapped_ ? body1 : body0;
  const btCollisionObjectWrapper* other = swapped_ ? body0 : body1;
  auto* shape = static_cast<const btCompoundShape*>(own->getCollisionShape());
  if (shape->getUpdateRevision() != revision_) {
    // Children added, removed or moved: start again with the shape as it is now.
    FreeChildren();
    MakeChildren(body0, body1);
    revision_ = shape->getUpdateRevision();
  }
  if (count_ == 0) return;

  // Points kept from the last step are moved with their bodies (and those drifted apart
  // dropped) before any child adds new ones.
  btManifoldArray& manifolds = Gathered();
  manifolds.resize(0);
  for (int i = 0; i < count_; ++i) {
    btCollisionAlgorithm* a = Child(i);
    if (!a) continue;
    a->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      if (!manifolds[m]->getNumContacts()) continue;
      out->setPersistentManifold(manifolds[m]);
      out->refreshContactPoints();
      out->setPersistentManifold(nullptr);
    }
    manifolds.resize(0);
  }

  // The partner's box does not depend on the child: worked out once.
  btVector3 otherMin, otherMax;
  other->getCollisionShape()->getAabb(other->getWorldTransform(), otherMin, otherMax);
  const btScalar reach = out->m_closestPointDistanceThreshold;
  const btVector3 extend(reach, reach, reach);
  const btCollisionObject* ownObject = own->getCollisionObject();
  uint64_t apart = 0;  // children (the first 64) whose box is clear of the partner's
  for (int i = 0; i < count_; ++i) {
    const btCollisionShape* childShape = shape->getChildShape(i);
    const btTransform childWorld = own->getWorldTransform() * shape->getChildTransform(i);
    btVector3 childMin, childMax;
    childShape->getAabb(childWorld, childMin, childMax);
    bool touching = TestAabbAgainstAabb2(childMin, childMax, otherMin, otherMax);
    if (!touching && i < 64) apart |= uint64_t(1) << i;
    bool near = reach == 0 ? touching : TestAabbAgainstAabb2(childMin - extend, childMax + extend, otherMin, otherMax);
    if (gCompoundChildShapePairCallback && !gCompoundChildShapePairCallback(other->getCollisionShape(), childShape))
      continue;
    if (!near) continue;
    btCollisionObjectWrapper childWrap(own, childShape, ownObject, childWorld, -1, i);
    btCollisionAlgorithm* algo;
    btCollisionAlgorithm* once = nullptr;  // a closest-points query's algorithm, for this call only
    if (reach > 0) {
      algo = once = m_dispatcher->findAlgorithm(&childWrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    } else {
      btCollisionAlgorithm*& kept = Child(i);
      if (!kept) kept = m_dispatcher->findAlgorithm(&childWrap, other, sharedManifold_, BT_CONTACT_POINT_ALGORITHMS);
      algo = kept;
    }
    // The result reports the child as the side it stands for.
    const btCollisionObjectWrapper* saved;
    bool first = out->getBody0Internal() == ownObject;
    if (first) {
      saved = out->getBody0Wrap();
      out->setBody0Wrap(&childWrap);
      out->setShapeIdentifiersA(-1, i);
    } else {
      saved = out->getBody1Wrap();
      out->setBody1Wrap(&childWrap);
      out->setShapeIdentifiersB(-1, i);
    }
    algo->processCollision(&childWrap, other, info, out);
    if (first) out->setBody0Wrap(saved);
    else out->setBody1Wrap(saved);
    if (once) {
      once->~btCollisionAlgorithm();
      m_dispatcher->freeCollisionAlgorithm(once);
    }
  }

  // Children that came apart let go of their algorithms (and so of their manifolds), after all
  // children had their turn.
  for (int i = 0; i < count_; ++i) {
    if (!Child(i)) continue;
    bool isApart;
    if (i < 64) {
      isApart = (apart >> i) & 1;
    } else {
      btVector3 childMin, childMax;
      shape->getChildShape(i)->getAabb(own->getWorldTransform() * shape->getChildTransform(i), childMin, childMax);
      isApart = !TestAabbAgainstAabb2(childMin, childMax, otherMin, otherMax);
    }
    if (isApart) FreeChild(i);
  }
}

btScalar TreelessCompoundAlgorithm::calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                                          const btDispatcherInfo& info, btManifoldResult* out) {
  btCollisionObject* own = swapped_ ? body1 : body0;
  btCollisionObject* other = swapped_ ? body0 : body1;
  auto* shape = static_cast<const btCompoundShape*>(own->getCollisionShape());
  btScalar hit = 1;
  for (int i = 0; i < count_ && i < shape->getNumChildShapes(); ++i) {
    btCollisionAlgorithm* a = Child(i);
    if (!a) continue;
    const btTransform pose = own->getWorldTransform();
    own->setWorldTransform(pose * shape->getChildTransform(i));
    btScalar f = a->calculateTimeOfImpact(own, other, info, out);
    if (f < hit) hit = f;
    own->setWorldTransform(pose);
  }
  return hit;
}

btCollisionAlgorithm* TreelessCompoundAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1) {
  auto* shape = static_cast<const btCompoundShape*>((swapped ? body1 : body0)->getCollisionShape());
  if (shape->getDynamicAabbTree()) return fallback->CreateCollisionAlgorithm(ci, body0, body1);
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TreelessCompoundAlgorithm));
  return new (mem) TreelessCompoundAlgorithm(ci, body0, body1, swapped);
}

}  // namespace engine::physics_detail
