// Transform maths with parents, re-parenting, sibling order and lookup by path.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps = 1e-3f) {
  // Compares per component, so the tolerance bounds each axis and not the distance.
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
  // Compares what the rotations do to the three axes, not their components, because q and -q
  // describe the same rotation.
  for (Vector3 v : {Vector3::right(), Vector3::up(), Vector3::forward()})
    if (auto r = Near(a * v, b * v); !r) return r;
  return ::testing::AssertionSuccess();
}

class TransformTest : public ::testing::Test {
 protected:
  Runtime rt;
  // The parent is set at creation and the values are written afterwards, so pos, euler and scale
  // are relative to the parent and not to the world.
  Transform* Make(const char* name, Transform* parent, Vector3 pos, Vector3 euler, Vector3 scale) {
    auto* t = GameObject::Create(name, parent)->transform();
    t->set_localPosition(pos);
    t->set_localEulerAngles(euler);
    t->set_localScale(scale);
    return t;
  }
};

TEST_F(TransformTest, WorldValuesComposeThroughParents) {
  auto* parent = Make("parent", nullptr, {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
  auto* child = Make("child", parent, {1, 0, 0}, {0, 90, 0}, {1, 1, 1});
  // Turning right by 90 maps +x to -z; doubled by the parent's scale.
  EXPECT_TRUE(Near(child->position(), {10, 0, -2}));
  // Yaws add up along the chain: 90 from the parent and 90 of its own make 180, so forward and
  // right both flip while up stays.
  EXPECT_TRUE(SameRotation(child->rotation(), Quaternion::Euler(0, 180, 0)));
  EXPECT_TRUE(Near(child->forward(), Vector3::back()));
  EXPECT_TRUE(Near(child->right(), Vector3::left()));
  EXPECT_TRUE(Near(child->up(), Vector3::up()));
  EXPECT_TRUE(Near(child->lossyScale(), {2, 2, 2}));
  // A vector takes the parent's rotation and scale, so its length becomes 2. A direction takes the
  // rotation only and keeps length 1. Neither is moved by the parent's position of 10.
  EXPECT_TRUE(Near(parent->TransformVector({1, 0, 0}), {0, 0, -2}));
  EXPECT_TRUE(Near(parent->TransformDirection({1, 0, 0}), {0, 0, -1}));
  EXPECT_TRUE(Near(parent->InverseTransformDirection({0, 0, -1}), {1, 0, 0}));
  // Setting world values writes the matching local ones.
  child->set_position({10, 4, 0});
  // The world offset from the parent is (0, 4, 0). The yaw leaves y alone and the scale of 2
  // halves it, giving 2.
  EXPECT_TRUE(Near(child->localPosition(), {0, 2, 0}));
  EXPECT_TRUE(Near(child->position(), {10, 4, 0}));
  child->set_rotation(Quaternion::identity());
  // A world rotation of identity needs the local one to undo the parent's yaw of 90, hence -90.
  EXPECT_TRUE(SameRotation(child->localRotation(), Quaternion::Euler(0, -90, 0)));
  EXPECT_TRUE(SameRotation(child->rotation(), Quaternion::identity()));
}

TEST_F(TransformTest, PointsRoundTripThroughRotatedAndScaledParents) {
  // Uneven scales above rotated children cause shear, which no single rotation and scale can
  // express. A conversion that merged the chain into one such pair would fail the round trips
  // below.
  auto* a = Make("a", nullptr, {1, 2, 3}, {10, 20, 30}, {2, 3, 0.5f});
  auto* b = Make("b", a, {-1, 0.5f, 2}, {-40, 75, 5}, {1.5f, 1, 4});
  auto* c = Make("c", b, {0, 3, 0}, {0, 0, 90}, {0.25f, 2, 1});
  for (Transform* t : {a, b, c}) {
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{-3, 7, 2.5f}, Vector3{100, -50, 10}}) {
      SCOPED_TRACE(t->gameObject()->name + " " + p.ToString());
      // The tolerance is wider than the default because float error grows with the large test
      // points and the three levels of scaling.
      EXPECT_TRUE(Near(t->InverseTransformPoint(t->TransformPoint(p)), p, 2e-3f));
      EXPECT_TRUE(Near(t->TransformPoint(t->InverseTransformPoint(p)), p, 2e-3f));
    }
    // The local origin must map to the position itself, which ties the point conversion to the
    // position property.
    EXPECT_TRUE(Near(t->TransformPoint(Vector3::zero()), t->position()));
  }
  // Setting a world position under such parents lands exactly there.
  c->set_position({5, -5, 5});
  EXPECT_TRUE(Near(c->position(), {5, -5, 5}));
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalValues) {
  auto* parent = Make("parent", nullptr, {5, 0, 0}, {0, 90, 0}, {2, 2, 2});
  // Each pass makes a fresh object with the same start values, so the second is not affected by
  // what the first did to its own.
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "world stays" : "local stays");
    auto* t = Make("t", nullptr, {1, 2, 3}, {0, 45, 0}, {1, 1, 1});
    Vector3 wp = t->position();
    Quaternion wr = t->rotation();
    t->SetParent(parent, stays);
    EXPECT_EQ(t->parent(), parent);
    if (stays) {
      EXPECT_TRUE(Near(t->position(), wp));
      EXPECT_TRUE(SameRotation(t->rotation(), wr));
      // To keep a world scale of 1 under a parent scaled by 2, the local scale has to become 0.5.
      EXPECT_TRUE(Near(t->lossyScale(), {1, 1, 1}));
    } else {
      EXPECT_TRUE(Near(t->localPosition(), {1, 2, 3}));
      EXPECT_TRUE(Near(t->localScale(), {1, 1, 1}));
      // Here the world pose jumps: (1, 2, 3) doubled is (2, 4, 6), the yaw of 90 turns it into (6,
      // 4, -2), and the parent's position gives (11, 4, -2).
      EXPECT_TRUE(Near(t->position(), parent->TransformPoint({1, 2, 3})));
    }
    // And back to the root keeps the world pose when asked to.
    Vector3 before = t->position();
    t->SetParent(nullptr, true);
    EXPECT_TRUE(Near(t->position(), before));
    EXPECT_EQ(t->gameObject()->scene(), SceneManager::GetActiveScene());
  }
}

TEST_F(TransformTest, RefusesCyclesAndBadIndices) {
  auto* a = Make("a", nullptr, {}, {}, {1, 1, 1});
  auto* b = Make("b", a, {}, {}, {1, 1, 1});
  auto* c = Make("c", b, {}, {}, {1, 1, 1});
  LogCapture log;
  // c is a grandchild of a, so a direct parent check alone would not catch this. Both refused
  // calls log an error and leave the tree as it was.
  a->SetParent(c);
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(c->parent(), b);
  EXPECT_EQ(log.Count(LogSeverity::Error), 2);
  EXPECT_EQ(a->GetChild(1), nullptr);
  EXPECT_EQ(a->GetChild(-1), nullptr);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_TRUE(c->IsChildOf(a));
  EXPECT_FALSE(a->IsChildOf(c));
  EXPECT_EQ(c->root(), a);
}

TEST_F(TransformTest, SiblingOrderForChildrenAndSceneRoots) {
  auto* p = Make("p", nullptr, {}, {}, {1, 1, 1});
  auto* a = Make("a", p, {}, {}, {1, 1, 1});
  auto* b = Make("b", p, {}, {}, {1, 1, 1});
  auto* c = Make("c", p, {}, {}, {1, 1, 1});
  // Reads the children as a string of their one-letter names, so an order can be compared at a
  // glance.
  auto order = [&] {
    std::string s;
    for (Transform* t : p->children()) s += t->gameObject()->name;
    return s;
  };
  EXPECT_EQ(order(), "abc");
  EXPECT_EQ(c->GetSiblingIndex(), 2);
  c->SetAsFirstSibling();
  EXPECT_EQ(order(), "cab");
  c->SetAsLastSibling();
  EXPECT_EQ(order(), "abc");
  // The index counts after the object has been taken out: "abc" without a is "bc", and position 1
  // in that gives "bac".
  a->SetSiblingIndex(1);
  EXPECT_EQ(order(), "bac");
  // An index past the end means last.
  a->SetSiblingIndex(99);
  EXPECT_EQ(order(), "bca");
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  EXPECT_EQ(p->GetChild(0), b);
  // Roots are ordered within their scene.
  auto* r2 = Make("r2", nullptr, {}, {}, {1, 1, 1});
  // p was the first root made in the scene, so r2 follows it at index 1 until it is moved to the
  // front.
  EXPECT_EQ(p->GetSiblingIndex(), 0);
  EXPECT_EQ(r2->GetSiblingIndex(), 1);
  r2->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::GetActiveScene()->GetRootGameObjects().front(), r2->gameObject());
  // Re-parenting appends at the end.
  b->SetParent(nullptr);
  // b led the order "bca". Leaving and coming back does not restore its old place, so it ends up
  // behind c and a.
  b->SetParent(p);
  EXPECT_EQ(order(), "cab");
}

TEST_F(TransformTest, FindByPath) {
  auto* root = Make("root", nullptr, {}, {}, {1, 1, 1});
  auto* arm = Make("arm", root, {}, {}, {1, 1, 1});
  auto* hand = Make("hand", arm, {}, {}, {1, 1, 1});
  // A second "hand" directly under root makes sure that "arm/hand" follows the path and does not
  // settle for the first object of that name. It also lets "hand/x" fail at the last part, not the
  // first.
  Make("hand", root, {}, {}, {1, 1, 1});
  struct Case {
    const char* path;
    Transform* expected;
  };
  const Case cases[] = {{"arm", arm}, {"arm/hand", hand}, {"leg", nullptr}, {"arm/foot", nullptr},
                        {"arm/hand/finger", nullptr}, {"hand/x", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(root->Find(c.path), c.expected) << c.path;
  Scene* s = SceneManager::GetActiveScene();
  EXPECT_EQ(s->Find("root"), root->gameObject());
  EXPECT_EQ(s->Find("root/arm/hand"), hand->gameObject());
  // A scene path has to start at a root object. "arm" exists, but only below root, so it is not
  // found.
  EXPECT_EQ(s->Find("arm"), nullptr);
  EXPECT_EQ(s->Find("root/nope"), nullptr);
}

TEST_F(TransformTest, EulerPropertiesTranslateRotateAndLookAt) {
  auto* parent = Make("parent", nullptr, {}, {0, 90, 0}, {1, 1, 1});
  auto* t = Make("t", parent, {}, {}, {1, 1, 1});
  t->set_eulerAngles({30, 45, 0});
  EXPECT_TRUE(Near(t->eulerAngles(), {30, 45, 0}, 1e-2f));
  // The local yaw is 45 - 90 = -45, which reads back as 315 because angles are given from 0 to
  // 360.
  EXPECT_TRUE(Near(t->localEulerAngles(), {30, 315, 0}, 1e-2f));
  t->set_eulerAngles({0, 0, 0});
  t->Translate({0, 0, 1});  // along its own forward, which is the world's forward now
  EXPECT_TRUE(Near(t->position(), {0, 0, 1}));
  // With true the offset is along world axes. The parent is turned by 90, so adding it to the
  // local position instead would move t along the world's -z.
  t->Translate({1, 0, 0}, true);
  EXPECT_TRUE(Near(t->position(), {1, 0, 1}));
  auto* r = Make("r", nullptr, {}, {0, 90, 0}, {1, 1, 1});
  r->Rotate({90, 0, 0});  // about its own right axis: pitches its forward down
  EXPECT_TRUE(Near(r->forward(), Vector3::down()));
  auto* w = Make("w", nullptr, {}, {0, 90, 0}, {1, 1, 1});
  w->Rotate({90, 0, 0}, true);  // about the world's x axis: its forward (+x) stays
  EXPECT_TRUE(Near(w->forward(), Vector3::right()));
  // The same quarter turn about world x tips the old up, +y, over to +z.
  EXPECT_TRUE(Near(w->up(), Vector3::forward()));
  auto* l = Make("l", nullptr, {1, 1, 1}, {}, {1, 1, 1});
  l->LookAt({1, 1, -5});
  EXPECT_TRUE(Near(l->forward(), Vector3::back()));
  // The flag was raised by the changes above and stays up until someone clears it, so it must be
  // lowered before the check.
  l->hasChanged = false;
  l->LookAt({1, 1, 1});  // looking at itself changes nothing
  EXPECT_FALSE(l->hasChanged);
  l->set_localScale({2, 2, 2});
  EXPECT_TRUE(l->hasChanged);
}

}  // namespace
