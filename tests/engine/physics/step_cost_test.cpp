// The cheaper step answers as the full one did: a level-like scene stepped twice, once with
// unchanged colliders' boxes re-filed and once with every box redone, must leave Bullet in the
// same state after every step (boxes, stage lists, pairs in order, body poses bit for bit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/physics/physics_world_impl.h"
#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float DT = 1.0f / 60.0f;

/// Bullet's state after a step, as plain numbers; objects are numbered as first met.
struct Recorder {
  std::map<const void*, int> ids;
  int Id(const void* p) {
    auto it = ids.find(p);
    if (it != ids.end()) return it->second;
    int id = static_cast<int>(ids.size());
    ids[p] = id;
    return id;
  }
  static void Put(std::vector<uint32_t>& out, const btVector3& v) {
    for (int i = 0; i < 3; ++i) {
      uint32_t bits;
      float f = v[i];
      std::memcpy(&bits, &f, sizeof bits);
      out.push_back(bits);
    }
  }
  std::vector<uint32_t> Snapshot(PhysicsWorld* w) {
    std::vector<uint32_t> out;
    btDiscreteDynamicsWorld* bw = w->bulletWorld();
    auto* bp = static_cast<physics_detail::Broadphase*>(bw->getBroadphase());
    const auto& objs = bw->getCollisionObjectArray();
    out.push_back(static_cast<uint32_t>(objs.size()));
    for (int i = 0; i < objs.size(); ++i) {
      const btCollisionObject* o = objs[i];
      auto* p = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
      out.push_back(static_cast<uint32_t>(Id(o)));
      out.push_back(static_cast<uint32_t>(p->stage));
      Put(out, p->m_aabbMin);
      Put(out, p->m_aabbMax);
      Put(out, p->leaf->volume.Mins());
      Put(out, p->leaf->volume.Maxs());
      Put(out, o->getWorldTransform().getOrigin());
      btQuaternion q = o->getWorldTransform().getRotation();
      Put(out, btVector3(q.x(), q.y(), q.z()));
      Put(out, btVector3(q.w(), 0, 0));
    }
    for (int s = 0; s <= btDbvtBroadphase::STAGECOUNT; ++s) {
      out.push_back(0xffffffffu);
      for (btDbvtProxy* p = bp->m_stageRoots[s]; p; p = p->links[1])
        out.push_back(static_cast<uint32_t>(Id(p->m_clientObject)));
    }
    const auto& pairs = bw->getPairCache()->getOverlappingPairArray();
    out.push_back(static_cast<uint32_t>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
      out.push_back(static_cast<uint32_t>(Id(pairs[i].m_pProxy0->m_clientObject)));
      out.push_back(static_cast<uint32_t>(Id(pairs[i].m_pProxy1->m_clientObject)));
      out.push_back(pairs[i].m_algorithm ? 1u : 0u);
    }
    out.push_back(static_cast<uint32_t>(bw->getDispatcher()->getNumManifolds()));
    return out;
  }
};

struct Played {
  std::vector<std::vector<uint32_t>> steps;
  uint64_t refiled = 0;
  int awake = 0;
};

/// A level in small: floor and blocks, a trigger, walking controllers (moved by Move) and
/// carried ones (moved by their transforms), falling crates (centred and offset: compound),
/// a jointed pair, a kinematic body, and in the middle a block teleported, one rescaled, a
/// controller switched off and on.
Played Play(bool reuse) {
  Runtime rt;
  Played run;
  PhysicsWorld* w = PhysicsWorld::Get();
  static_cast<physics_detail::DynamicsWorld*>(w->bulletWorld())->reuseUnchangedBoxes = reuse;
  Floor();
  std::vector<GameObject*> blocks;
  for (int i = 0; i < 12; ++i)
    blocks.push_back(Box("Block", {-6.0f + static_cast<float>(i), 0.5f, static_cast<float>(i % 3) * 2.0f - 2.0f}, {0.8f, 1, 0.8f}));
  Sphere("Zone", {0, 0.5f, 4}, 1.5f, true);
  std::vector<CharacterController*> walkers;
  std::vector<Transform*> carried;
  for (int i = 0; i < 4; ++i) {
    auto* go = GameObject::Create("Walker");
    go->layer = 9;
    go->transform()->set_position({-4.0f + 2.5f * static_cast<float>(i), 1.05f, 6});
    walkers.push_back(go->AddComponent<CharacterController>());
  }
  for (int i = 0; i < 2; ++i) {
    auto* go = GameObject::Create("Carried");
    go->layer = 9;
    go->transform()->set_position({-3.0f + 6.0f * static_cast<float>(i), 1.05f, -5});
    go->AddComponent<CharacterController>();
    carried.push_back(go->transform());
  }
  for (int i = 0; i < 6; ++i) {
    auto* rb = DynamicBox("Crate", {-5.0f + 2.0f * static_cast<float>(i), 2.5f + 0.7f * static_cast<float>(i), 0.3f});
    if (i % 2) rb->GetComponent<BoxCollider>()->set_center({0, 0.2f, 0.1f});
    rb->AddTorque({0.2f * static_cast<float>(i), 0, 0.1f}, ForceMode::Impulse);
  }
  auto* upper = DynamicBox("Upper", {0, 4, -2}, {0.3f, 0.8f, 0.3f});
  auto* lower = DynamicBox("Lower", {0, 3, -2}, {0.3f, 0.8f, 0.3f});
  auto* joint = lower->gameObject()->AddComponent<CharacterJoint>();
  joint->set_connectedBody(upper);
  joint->anchor = {0, 0.4f, 0};
  upper->AddForce({1.5f, 0, 0.5f}, ForceMode::VelocityChange);
  auto* pusher = DynamicBox("Pusher", {-8, 0.6f, 0}, {1, 1, 1});
  pusher->set_isKinematic(true);
  Recorder rec;
  for (int step = 0; step < 150; ++step) {
    float t = static_cast<float>(step) * DT;
    for (size_t i = 0; i < walkers.size(); ++i) {
      float a = t * 2.0f + static_cast<float>(i);
      walkers[i]->SimpleMove(Vector3(std::cos(a), 0, std::sin(a)) * 3.0f);
    }
    for (size_t i = 0; i < carried.size(); ++i) carried[i]->Translate({0.05f, 0, 0.02f * static_cast<float>(i)}, true);
    pusher->MovePosition({-8.0f + 0.04f * static_cast<float>(step), 0.6f, 0});
    if (step == 30) blocks[3]->transform()->set_position({3, 0.5f, 8});
    if (step == 40) walkers[1]->set_enabled(false);
    if (step == 60) blocks[5]->transform()->set_localScale({1.5f, 1, 1});
    if (step == 70) walkers[1]->set_enabled(true);
    if (step == 90) blocks[7]->GetComponent<BoxCollider>()->set_size({2, 1, 2});
    rt.Step(DT);
    run.steps.push_back(rec.Snapshot(w));
  }
  run.refiled = static_cast<physics_detail::DynamicsWorld*>(w->bulletWorld())->refiledBoxes;
  for (int i = 0; i < w->bulletWorld()->getNumCollisionObjects(); ++i)
    if (btRigidBody::upcast(w->bulletWorld()->getCollisionObjectArray()[i]) &&
        !w->bulletWorld()->getCollisionObjectArray()[i]->isStaticOrKinematicObject())
      ++run.awake;
  return run;
}

}  // namespace

TEST(StepCostTest, RefiledBoxesLeaveBulletAsRedoneOnesDo) {
  Played fast = Play(true);
  Played full = Play(false);
  ASSERT_EQ(fast.steps.size(), full.steps.size());
  for (size_t i = 0; i < fast.steps.size(); ++i) {
    ASSERT_EQ(fast.steps[i].size(), full.steps[i].size()) << "step " << i;
    ASSERT_TRUE(fast.steps[i] == full.steps[i]) << "Bullet's state differs after step " << i;
  }
  // The cheap path was taken (most colliders stand still), and the scene had bodies in play.
  EXPECT_GT(fast.refiled, 150u * 10u);
  EXPECT_EQ(full.refiled, 0u);
  EXPECT_GE(fast.awake, 8);
}

TEST(StepCostTest, MovedOrRebuiltCollidersGetNewBoxesBeforeTheNextQuery) {
  // Each way a standing collider's box can go out of date, checked against its own shape.
  Runtime rt;
  Floor();
  auto* moved = Box("Moved", {0, 0.5f, 0}, {1, 1, 1});
  auto* scaled = Box("Scaled", {4, 0.5f, 0}, {1, 1, 1});
  auto* resized = Box("Resized", {8, 0.5f, 0}, {1, 1, 1});
  auto* parent = GameObject::Create("Parent");
  auto* child = Box("Child", {12, 0.5f, 0}, {1, 1, 1});
  child->transform()->set_parent(parent->transform());
  for (int i = 0; i < 3; ++i) rt.Step(DT);
  moved->transform()->set_position({0, 0.5f, 5});
  scaled->transform()->set_localScale({3, 1, 1});
  resized->GetComponent<BoxCollider>()->set_size({1, 4, 1});
  parent->transform()->set_position({0, 0, -5});
  rt.Step(DT);
  btDiscreteDynamicsWorld* bw = PhysicsWorld::Get()->bulletWorld();
  struct Case {
    GameObject* go;
    float minX, maxX, maxY, z;
  } cases[] = {
      {moved, -0.5f, 0.5f, 1.0f, 5},
      {scaled, 2.5f, 5.5f, 1.0f, 0},
      {resized, 7.5f, 8.5f, 2.5f, 0},
      {child, 11.5f, 12.5f, 1.0f, -5},
  };
  for (const Case& c : cases) {
    btCollisionObject* o = nullptr;
    for (int i = 0; i < bw->getNumCollisionObjects(); ++i)
      if (PhysicsWorld::ColliderOf(bw->getCollisionObjectArray()[i], -1) == c.go->GetComponent<Collider>())
        o = bw->getCollisionObjectArray()[i];
    ASSERT_NE(o, nullptr) << c.go->name;
    btVector3 mn, mx;
    bw->getBroadphase()->getAabb(o->getBroadphaseHandle(), mn, mx);
    // The box Bullet itself would make now: shape box plus the contact margin.
    btVector3 smn, smx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), smn, smx);
    btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    EXPECT_EQ(mn, smn - margin) << c.go->name;
    EXPECT_EQ(mx, smx + margin) << c.go->name;
    EXPECT_NEAR(mn.x(), c.minX, 0.05f) << c.go->name;
    EXPECT_NEAR(mx.x(), c.maxX, 0.05f) << c.go->name;
    EXPECT_NEAR(mx.y(), c.maxY, 0.05f) << c.go->name;
    EXPECT_NEAR(0.5f * (mn.z() + mx.z()), c.z, 0.01f) << c.go->name;
    RaycastHit hit;
    Vector3 top{0.5f * (mn.x() + mx.x()), 10, c.z};
    ASSERT_TRUE(Physics::Raycast(top, Vector3::down(), hit, 20)) << c.go->name;
    EXPECT_EQ(hit.collider, c.go->GetComponent<Collider>()) << c.go->name;
  }
}

namespace {

/// Every hit a controller reports, as bits.
class HitLog : public Behaviour {
 public:
  std::vector<uint32_t>* out = nullptr;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    out->push_back(static_cast<uint32_t>(hit.gameObject->name.size()));
    for (Vector3 v : {hit.point, hit.normal}) Recorder::Put(*out, btVector3(v.x, v.y, v.z));
  }
};

struct Walked {
  std::vector<uint32_t> trace;  ///< per move: flags, grounded, position; the hits in between
  uint64_t pruned = 0;
};

/// Controllers walking a course made to meet each way a capsule touches things: ledges to step
/// onto and one too tall, a walkable and a steep slope, a low ceiling, walls, a pillar, crates
/// (one an offset compound) and another controller; some walk, some run into walls, some jump.
Walked Walk(bool prune) {
  physics_detail::pruneOutOfReach = prune;
  uint64_t pruned0 = physics_detail::prunedOutOfReach;
  Walked w;
  {
    Runtime rt;
    Floor();
    Box("Ledge", {3, 0.1f, 0}, {2, 0.2f, 4});
    Box("Tall", {-3, 0.5f, 0}, {2, 1, 4});
    auto* slope = Box("Slope", {0, 0, 6}, {4, 1, 6});
    slope->transform()->set_rotation(Quaternion::Euler(-25, 0, 0));
    auto* steep = Box("Steep", {0, 0, -6}, {4, 1, 6});
    steep->transform()->set_rotation(Quaternion::Euler(60, 0, 0));
    Box("Ceiling", {6, 2.3f, 6}, {3, 0.2f, 3});
    Box("Wall", {8, 1, 0}, {0.2f, 2, 10});
    Box("Pillar", {-6, 1, 4}, {0.6f, 2, 0.6f});
    DynamicBox("Crate", {1.5f, 0.5f, -2.5f});
    DynamicBox("Offset", {-1.5f, 0.5f, 2.5f})->GetComponent<BoxCollider>()->set_center({0.1f, 0, 0});
    auto* idle = GameObject::Create("Idle");
    idle->transform()->set_position({2, 1.05f, 3});
    idle->AddComponent<CharacterController>();
    struct Walker {
      CharacterController* cc;
      Vector3 speed;
      bool jumps;
    };
    std::vector<Walker> walkers;
    Vector3 starts[] = {{0, 1.05f, 0}, {5, 1.05f, 0}, {0, 1.05f, 2}, {4, 1.05f, 6}, {-5, 1.05f, 2}, {0, 1.05f, -2}};
    Vector3 speeds[] = {{3, 0, 0}, {4, 0, 0.5f}, {0, 0, 2.5f}, {1.5f, 0, 0.2f}, {-1, 0, 1}, {0, 0, -3}};
    for (int i = 0; i < 6; ++i) {
      auto* go = GameObject::Create("Walker");
      go->transform()->set_position(starts[i]);
      auto* cc = go->AddComponent<CharacterController>();
      cc->set_radius(0.4f);
      cc->set_height(1.8f);
      go->AddComponent<HitLog>()->out = &w.trace;
      walkers.push_back({cc, speeds[i], i % 3 == 0});
    }
    for (int frame = 0; frame < 300; ++frame) {
      rt.Step(DT);
      for (size_t i = 0; i < walkers.size(); ++i) {
        Walker& k = walkers[i];
        // Turn now and then, so each meets several things from several sides.
        if (frame % 70 == 69) k.speed = Vector3(-k.speed.z, 0, k.speed.x);
        int flags;
        if (k.jumps && frame % 90 == 10) flags = k.cc->Move(Vector3(k.speed.x * DT, 0.15f, k.speed.z * DT));
        else if (k.jumps && frame % 90 < 25) flags = k.cc->Move(Vector3(k.speed.x * DT, 0.05f, k.speed.z * DT));
        else {
          k.cc->SimpleMove(k.speed);
          flags = k.cc->collisionFlags();
        }
        w.trace.push_back(0xfffffff0u + static_cast<uint32_t>(flags));
        w.trace.push_back(k.cc->isGrounded() ? 1u : 0u);
        Vector3 p = k.cc->transform()->position();
        Recorder::Put(w.trace, btVector3(p.x, p.y, p.z));
      }
    }
  }
  w.pruned = physics_detail::prunedOutOfReach - pruned0;
  physics_detail::pruneOutOfReach = true;
  return w;
}

}  // namespace

TEST(StepCostTest, ControllersMoveAsIfNothingOutOfReachWereLeftOut) {
  Walked fast = Walk(true);
  Walked full = Walk(false);
  ASSERT_EQ(fast.trace.size(), full.trace.size());
  size_t first = 0;
  while (first < fast.trace.size() && fast.trace[first] == full.trace[first]) ++first;
  EXPECT_EQ(first, fast.trace.size()) << "the walks part at word " << first;
  // The floor below, walls behind: most moves leave something out, and the walks went places.
  EXPECT_GT(fast.pruned, 300u * 6u);
  EXPECT_EQ(full.pruned, 0u);
  EXPECT_GT(fast.trace.size(), 300u * 6u * 5u + 50u);  // hits were reported as well
}

namespace {

struct Piled {
  std::vector<uint32_t> trace;  ///< per step: every contact (bodies, point, normal, depth, impulse), every pose
  int compoundTouches = 0;      ///< contacts seen between two compound bodies
};

/// Offset colliders (each body a compound) and jointed offset limbs, dropped onto each other.
Piled Pile(bool plain) {
  physics_detail::plainCompoundPairs = plain;
  Piled out;
  {
    Runtime rt;
    Floor();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 14; ++i) {
      float fi = static_cast<float>(i);
      auto* rb = DynamicBox("Block", {0.35f * static_cast<float>(i % 3), 0.8f + 0.9f * fi, 0.25f * static_cast<float>(i % 2)},
                            {0.6f, 0.4f, 0.8f});
      rb->GetComponent<BoxCollider>()->set_center({0.15f * static_cast<float>(i % 3) - 0.15f, 0.1f, 0});
      rb->AddTorque({0.3f * fi, 0.1f, 0.2f}, ForceMode::Impulse);
      bodies.push_back(rb);
    }
    for (int k = 0; k < 2; ++k) {
      auto* top = GameObject::Create("Limb");
      top->transform()->set_position({1.5f * static_cast<float>(k) - 0.7f, 6.0f + static_cast<float>(k), 0.3f});
      auto* topCol = top->AddComponent<CapsuleCollider>();
      topCol->set_center({0, -0.3f, 0});
      auto* topRb = top->AddComponent<Rigidbody>();
      auto* low = GameObject::Create("Limb");
      low->transform()->set_position({1.5f * static_cast<float>(k) - 0.7f, 5.3f + static_cast<float>(k), 0.3f});
      low->AddComponent<SphereCollider>()->set_center({0.05f, -0.2f, 0});
      auto* lowRb = low->AddComponent<Rigidbody>();
      auto* j = low->AddComponent<CharacterJoint>();
      j->set_connectedBody(topRb);
      topRb->AddForce({0.8f, 0, -0.4f}, ForceMode::VelocityChange);
      bodies.push_back(topRb);
      bodies.push_back(lowRb);
    }
    btDiscreteDynamicsWorld* bw = PhysicsWorld::Get()->bulletWorld();
    Recorder rec;
    for (Rigidbody* rb : bodies) rec.Id(rb);
    for (int step = 0; step < 240; ++step) {
      rt.Step(DT);
      btDispatcher* d = bw->getDispatcher();
      for (int m = 0; m < d->getNumManifolds(); ++m) {
        const btPersistentManifold* pm = d->getManifoldByIndexInternal(m);
        out.trace.push_back(static_cast<uint32_t>(rec.Id(pm->getBody0()->getUserPointer())));
        out.trace.push_back(static_cast<uint32_t>(rec.Id(pm->getBody1()->getUserPointer())));
        bool compounds = pm->getBody0()->getCollisionShape()->isCompound() && pm->getBody1()->getCollisionShape()->isCompound();
        for (int c = 0; c < pm->getNumContacts(); ++c) {
          const btManifoldPoint& pt = pm->getContactPoint(c);
          Recorder::Put(out.trace, pt.getPositionWorldOnB());
          Recorder::Put(out.trace, pt.m_normalWorldOnB);
          Recorder::Put(out.trace, btVector3(pt.getDistance(), pt.getAppliedImpulse(), 0));
          if (compounds) ++out.compoundTouches;
        }
      }
      for (Rigidbody* rb : bodies) {
        Vector3 p = rb->transform()->position();
        Quaternion q = rb->transform()->rotation();
        Recorder::Put(out.trace, btVector3(p.x, p.y, p.z));
        Recorder::Put(out.trace, btVector3(q.x, q.y, q.z));
        Recorder::Put(out.trace, btVector3(q.w, 0, 0));
      }
    }
  }
  physics_detail::plainCompoundPairs = true;
  return out;
}

}  // namespace

TEST(StepCostTest, CompoundPairsWithThePlainAlgorithmTouchAsBefore) {
  Piled fast = Pile(true);
  Piled full = Pile(false);
  ASSERT_EQ(fast.trace.size(), full.trace.size());
  size_t first = 0;
  while (first < fast.trace.size() && fast.trace[first] == full.trace[first]) ++first;
  EXPECT_EQ(first, fast.trace.size()) << "the piles part at word " << first;
  EXPECT_GT(full.compoundTouches, 200);
}

TEST(StepCostTest, CollidersRidingOnBodiesAreWhereTheirBodiesLeftThemAfterTheStep) {
  // After the step only colliders with a body on or above their object are synced again; each
  // way a collider comes to ride on a body (or stops) must take effect at once.
  Runtime rt;
  Floor();
  auto* faller = DynamicBox("Faller", {0, 2, 0}, {0.6f, 0.6f, 0.6f});
  faller->AddTorque({0.5f, 0.2f, 0.3f}, ForceMode::Impulse);
  auto* sensor = Sphere("Sensor", {0, 2.5f, 0}, 0.2f, true);
  sensor->transform()->set_parent(faller->transform());
  auto* fin = Box("Fin", {0.5f, 2, 0}, {0.1f, 0.3f, 0.3f});
  fin->transform()->set_parent(faller->transform());
  auto* pusher = DynamicBox("Pusher", {-4, 0.6f, 2}, {1, 1, 1});
  pusher->set_isKinematic(true);
  auto* latecomer = Box("Latecomer", {2, 2, 2}, {0.3f, 0.3f, 0.3f});  // joins the falling box later
  GameObject* added = nullptr;                                        // made under the pusher later
  auto* leaver = Box("Leaver", {0.4f, 2.4f, 0.4f}, {0.2f, 0.2f, 0.2f});
  leaver->transform()->set_parent(faller->transform());
  btDiscreteDynamicsWorld* bw = PhysicsWorld::Get()->bulletWorld();
  auto objectOf = [bw](Collider* c) -> btCollisionObject* {
    for (int i = 0; i < bw->getNumCollisionObjects(); ++i)
      if (PhysicsWorld::ColliderOf(bw->getCollisionObjectArray()[i], -1) == c) return bw->getCollisionObjectArray()[i];
    return nullptr;
  };
  int checked = 0;
  for (int step = 0; step < 90; ++step) {
    pusher->MovePosition({-4.0f + 0.05f * static_cast<float>(step), 0.6f, 2});
    if (step == 20) latecomer->transform()->set_parent(faller->transform());
    if (step == 30) {
      added = GameObject::Create("Added");
      added->transform()->SetParent(pusher->transform(), false);
      added->transform()->set_localPosition({0, 1, 0});
      added->AddComponent<BoxCollider>()->set_size({0.2f, 0.2f, 0.2f});
    }
    if (step == 40) leaver->transform()->set_parent(nullptr);
    rt.Step(DT);
    std::vector<GameObject*> riders = {sensor, fin, latecomer, leaver};
    if (added) riders.push_back(added);
    for (GameObject* go : riders) {
      auto* c = go->GetComponent<Collider>();
      btCollisionObject* o = objectOf(c);
      ASSERT_NE(o, nullptr) << go->name;
      // The box worked out from the transform now and the one from Bullet's pose agree.
      Bounds want = c->bounds();
      btVector3 mn, mx;
      o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
      Bounds got;
      got.SetMinMax(physics_detail::FromBt(mn), physics_detail::FromBt(mx));
      ASSERT_TRUE(got.center == want.center && got.extents == want.extents) << go->name << " after step " << step;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 90 * 4 + 60);
  // The riders went places (the falling box fell, the pusher pushed on).
  EXPECT_LT(fin->transform()->position().y, 1.0f);
  EXPECT_GT(added->transform()->position().x, -1.0f);
}
