#pragma once
// Contacts of a compound shape without a child tree (every body the engine builds) against any
// other shape. Bullet's own algorithm for such a pair makes, each call, two passes over the
// children that work out the same child and partner boxes twice: one to collide the
// overlapping children, one to drop the child algorithms of those no longer overlapping. This
// one works the boxes out once and does the same child work in the same order, so the
// manifolds are made, filled and freed exactly as Bullet's own would have them.
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btAlignedObjectArray.h>

class btCompoundShape;

namespace engine::physics_detail {

class TreelessCompoundAlgorithm final : public btActivatingCollisionAlgorithm {
 public:
  /// `swapped`: the compound is the second object of the pair.
  TreelessCompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1, bool swapped);
  ~TreelessCompoundAlgorithm() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override;
  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                 btManifoldResult* out) override;
  void getAllContactManifolds(btManifoldArray& manifolds) override;

  /// Makes this algorithm for pairs whose compound has no child tree; others get `fallback`
  /// (Bullet's own compound algorithm for that order of the pair).
  struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;
    bool swapped = false;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

 private:
  btCollisionAlgorithm*& Child(int i) { return count_ <= 1 ? single_ : many_[i]; }
  /// A child algorithm for every child, as the pair starts (or after the shape changed).
  void MakeChildren(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1);
  void FreeChildren();
  void FreeChild(int i);

  bool swapped_;
  int revision_ = 0;
  int count_ = 0;
  btPersistentManifold* sharedManifold_;
  btCollisionAlgorithm* single_ = nullptr;           ///< the algorithm of a one-child compound
  btAlignedObjectArray<btCollisionAlgorithm*> many_;  ///< theirs with more children
};

}  // namespace engine::physics_detail
