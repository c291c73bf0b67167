// The small components and wrappers: QuaternionIdentity, ObjectPool, Logger.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/core/runtime.h"
#include "game/foundation/logger.h"
#include "game/foundation/object_pool.h"
#include "game/foundation/quaternion_identity.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// The parent is turned before each step, which drags the label along; the step must then put the
// label's world rotation back. The first half relies on the default target, the second sets one of
// its own.
TEST(QuaternionIdentity, HoldsTheWorldRotationWhateverTheParentDoes) {
  engine::Runtime rt;
  GameObject* parent = GameObject::Create("Parent");
  GameObject* label = GameObject::Create("Label", parent->transform());
  auto* q = label->AddComponent<QuaternionIdentity>();
  parent->transform()->set_rotation(Quaternion::Euler(0, 90, 30));
  rt.Step(0.016f);
  // Measured as an angle with a small tolerance, since cancelling the parent's rotation leaves
  // rounding errors that an exact comparison would trip over.
  EXPECT_LT(Quaternion::Angle(label->transform()->rotation(), Quaternion::identity()), 0.05f);

  q->quaternion = Quaternion::Euler(0, 45, 0);
  parent->transform()->set_rotation(Quaternion::Euler(10, -60, 0));
  rt.Step(0.016f);
  EXPECT_LT(Quaternion::Angle(label->transform()->rotation(), q->quaternion), 0.05f);
}

struct Marker : engine::Behaviour {};

// Build makes a new object on each call, so getting the same pointer twice can only mean that the
// pool reused one.
class MarkerTemplate : public engine::Prefab {
 public:
  GameObject* Build(engine::Transform* parent) const override {
    GameObject* go = GameObject::Create("Marker", parent);
    go->AddComponent<Marker>();
    return go;
  }
};

// Despawning switches the object off but keeps it alive, which is why m may still be read
// afterwards. Reuse must also switch it on and apply the new position, or it would reappear at (1,
// 2, 3).
TEST(ObjectPool, DespawnedObjectIsReusedBySpawn) {
  engine::Runtime rt;
  MarkerTemplate tmpl;
  Marker* m = ObjectPool::Spawn<Marker>(&tmpl, Vector3{1, 2, 3}, Quaternion::identity());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->transform()->position(), (Vector3{1, 2, 3}));
  ObjectPool::Despawn(m);
  EXPECT_FALSE(m->gameObject()->activeSelf());
  Marker* again = ObjectPool::Spawn<Marker>(&tmpl, Vector3{4, 5, 6}, Quaternion::identity());
  EXPECT_EQ(again, m);
  EXPECT_TRUE(again->gameObject()->activeSelf());
  EXPECT_EQ(again->transform()->position(), (Vector3{4, 5, 6}));
  // The first object is in use again, so the pool has to build a second one. Passing false hands
  // it over still switched off.
  GameObject* inactive = ObjectPool::Spawn(&tmpl, false);
  EXPECT_NE(inactive, m->gameObject());
  EXPECT_FALSE(inactive->activeSelf());
  ObjectPool::Despawn(static_cast<engine::Component*>(nullptr));  // ignored
}

// The capture exists before the first call, so a line written by any of the three would be seen.
// The arguments mix text, integer, string and float to show that the calls compile for each.
TEST(Logger, AcceptsEverythingAndWritesNothing) {
  engine::LogCapture log;
  Logger::Log("text");
  Logger::LogWarning("text", 3);
  Logger::LogError(std::string("x"), 1.5f);
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace game
