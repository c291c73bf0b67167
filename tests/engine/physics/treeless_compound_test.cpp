// Compounds without child trees get the engine's own compound algorithm; it must leave every
// contact and every pose as Bullet's compound algorithm does, bit for bit, step after step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/physics/physics_world_impl.h"
#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float DT = 1.0f / 60.0f;

void Put(std::vector<uint32_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  out.push_back(bits);
}
void Put(std::vector<uint32_t>& out, const btVector3& v) {
  for (int i = 0; i < 3; ++i) Put(out, v[i]);
}

struct Heaped {
  std::vector<std::vector<uint32_t>> steps;  ///< per step: every manifold and its points, then every pose
  int compoundPoints = 0;                    ///< contact points with a compound on one side at least
  int multiChildPoints = 0;                  ///< of those, on the two-collider body
  int ourPairs = 0;                          ///< pair-steps handled by the engine's algorithm
  int freedAlgorithms = 0;                   ///< steps where a compound pair's manifold count fell
};

/// Offset limbs (each body a one-child compound: box, sphere, capsule children) and one body of
/// two colliders dropped on a floor, a mesh ramp, a static sphere and each other; jointed pairs;
/// controllers walking into the heap (capsule against compound) and a kinematic pusher; a
/// collider switched off and on halfway (the body's compound rebuilt).
Heaped Heap(bool treeless) {
  physics_detail::treelessCompounds = treeless;
  Heaped out;
  {
    Runtime rt;
    Floor();
    auto* ramp = GameObject::Create("Ramp");
    ramp->transform()->set_position({3, 0, 0});
    ramp->AddComponent<MeshCollider>()->SetMesh({{-2, 0, -2}, {2, 1.2f, -2}, {2, 1.2f, 2}, {-2, 0, 2}}, {0, 1, 2, 0, 2, 3});
    Sphere("Rock", {-2.5f, 0.2f, 0.5f}, 0.6f);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
      float fi = static_cast<float>(i);
      auto* go = GameObject::Create("Limb");
      go->transform()->set_position({-3.0f + 0.55f * fi, 1.0f + 0.6f * fi, 0.3f * static_cast<float>(i % 3) - 0.3f});
      go->transform()->set_rotation(Quaternion::Euler(20.0f * fi, 35.0f * fi, 0));
      Vector3 offset{0.1f * static_cast<float>(i % 3) - 0.1f, -0.25f, 0.05f};
      switch (i % 3) {
        case 0: {
          auto* c = go->AddComponent<BoxCollider>();
          c->set_size({0.5f, 0.3f, 0.7f});
          c->set_center(offset);
          break;
        }
        case 1: {
          auto* c = go->AddComponent<SphereCollider>();
          c->set_radius(0.25f);
          c->set_center(offset);
          break;
        }
        default: {
          auto* c = go->AddComponent<CapsuleCollider>();
          c->set_radius(0.12f);
          c->set_height(0.7f);
          c->set_center(offset);
          break;
        }
      }
      auto* rb = go->AddComponent<Rigidbody>();
      rb->mass = 2.0f + fi;
      rb->AddTorque({0.4f * fi, 0.2f, -0.3f}, ForceMode::Impulse);
      rb->AddForce({0.5f * std::sin(fi), 0, 0.4f * std::cos(fi)}, ForceMode::VelocityChange);
      if (i % 4 == 3) {
        auto* j = go->AddComponent<CharacterJoint>();
        j->set_connectedBody(bodies.back());
        j->anchor = {0, 0.3f, 0};
      }
      bodies.push_back(rb);
    }
    auto* twin = GameObject::Create("Twin");
    twin->transform()->set_position({0.5f, 6, 0});
    twin->AddComponent<BoxCollider>()->set_size({0.4f, 0.4f, 0.4f});
    auto* second = twin->AddComponent<SphereCollider>();
    second->set_radius(0.2f);
    second->set_center({0.5f, 0, 0});
    auto* twinRb = twin->AddComponent<Rigidbody>();
    twinRb->AddTorque({0, 0.5f, 0.8f}, ForceMode::Impulse);
    bodies.push_back(twinRb);
    std::vector<CharacterController*> walkers;
    for (int i = 0; i < 3; ++i) {
      auto* go = GameObject::Create("Walker");
      go->transform()->set_position({-6.0f + 1.5f * static_cast<float>(i), 1.05f, -4.0f + 3.0f * static_cast<float>(i)});
      walkers.push_back(go->AddComponent<CharacterController>());
    }
    auto* pusher = DynamicBox("Pusher", {-7, 0.5f, 0}, {0.6f, 1, 0.6f});
    pusher->GetComponent<BoxCollider>()->set_center({0, 0.1f, 0});
    pusher->set_isKinematic(true);

    btDiscreteDynamicsWorld* bw = PhysicsWorld::Get()->bulletWorld();
    std::map<const void*, uint32_t> ids;
    auto id = [&ids](const void* p) {
      auto [it, added] = ids.emplace(p, static_cast<uint32_t>(ids.size()));
      return it->second;
    };
    for (Rigidbody* rb : bodies) id(rb);
    int lastCompoundManifolds = 0;
    for (int step = 0; step < 300; ++step) {
      for (size_t i = 0; i < walkers.size(); ++i) {
        float a = static_cast<float>(step) * DT * 0.8f + static_cast<float>(i);
        walkers[i]->SimpleMove(Vector3(1.5f + std::cos(a), 0, std::sin(a)) * 1.5f);
      }
      pusher->MovePosition({-7.0f + 0.03f * static_cast<float>(step), 0.5f, 0});
      if (step == 150) second->set_enabled(false);
      if (step == 170) second->set_enabled(true);
      rt.Step(DT);
      std::vector<uint32_t> snap;
      btDispatcher* d = bw->getDispatcher();
      int compoundManifolds = 0;
      for (int m = 0; m < d->getNumManifolds(); ++m) {
        const btPersistentManifold* pm = d->getManifoldByIndexInternal(m);
        snap.push_back(id(pm->getBody0()->getUserPointer()));
        snap.push_back(id(pm->getBody1()->getUserPointer()));
        snap.push_back(static_cast<uint32_t>(pm->getNumContacts()));
        bool compound = pm->getBody0()->getCollisionShape()->isCompound() || pm->getBody1()->getCollisionShape()->isCompound();
        compoundManifolds += compound;
        bool multi = pm->getBody0()->getUserPointer() == twinRb || pm->getBody1()->getUserPointer() == twinRb;
        for (int c = 0; c < pm->getNumContacts(); ++c) {
          const btManifoldPoint& pt = pm->getContactPoint(c);
          Put(snap, pt.getPositionWorldOnA());
          Put(snap, pt.getPositionWorldOnB());
          Put(snap, pt.m_normalWorldOnB);
          Put(snap, btVector3(pt.getDistance(), pt.getAppliedImpulse(), static_cast<float>(pt.getLifeTime())));
          for (int k : {pt.m_partId0, pt.m_partId1, pt.m_index0, pt.m_index1}) snap.push_back(static_cast<uint32_t>(k));
          out.compoundPoints += compound;
          out.multiChildPoints += compound && multi && twinRb->GetComponent<SphereCollider>()->enabled();
        }
      }
      if (compoundManifolds < lastCompoundManifolds) ++out.freedAlgorithms;
      lastCompoundManifolds = compoundManifolds;
      const auto& pairs = bw->getPairCache()->getOverlappingPairArray();
      for (int p = 0; p < pairs.size(); ++p)
        out.ourPairs += dynamic_cast<physics_detail::TreelessCompoundAlgorithm*>(pairs[p].m_algorithm) != nullptr;
      for (Rigidbody* rb : bodies) {
        Vector3 p = rb->transform()->position();
        Quaternion q = rb->transform()->rotation();
        Put(snap, btVector3(p.x, p.y, p.z));
        Put(snap, btVector3(q.x, q.y, q.z));
        Put(snap, q.w);
      }
      for (CharacterController* cc : walkers) {
        Vector3 p = cc->transform()->position();
        Put(snap, btVector3(p.x, p.y, p.z));
      }
      out.steps.push_back(std::move(snap));
    }
  }
  physics_detail::treelessCompounds = true;
  return out;
}

}  // namespace

TEST(TreelessCompoundTest, ContactsAndPosesMatchBulletsCompoundAlgorithmEveryStep) {
  Heaped ours = Heap(true);
  Heaped bullet = Heap(false);
  ASSERT_EQ(ours.steps.size(), bullet.steps.size());
  for (size_t i = 0; i < ours.steps.size(); ++i) {
    ASSERT_EQ(ours.steps[i].size(), bullet.steps[i].size()) << "manifolds or points differ after step " << i;
    ASSERT_TRUE(ours.steps[i] == bullet.steps[i]) << "contacts or poses differ after step " << i;
  }
  // The run met what the algorithm must get right: compounds touching, the two-collider body
  // touching, pairs coming apart (their child algorithms freed), and it was the one used.
  EXPECT_GT(bullet.compoundPoints, 1000);
  EXPECT_GT(bullet.multiChildPoints, 20);
  EXPECT_GT(bullet.freedAlgorithms, 3);
  EXPECT_GT(ours.ourPairs, 1000);
  EXPECT_EQ(bullet.ourPairs, 0);
}

TEST(TreelessCompoundTest, PairsStartingAndEndingAllocateNothing) {
  // The algorithm comes from Bullet's pool and a one-child compound keeps its child's
  // algorithm in place (Bullet's own takes a list from the heap for every pair it starts):
  // a limb's pair with the floor made, collided and ended, again and again.
  Runtime rt;
  Floor();
  auto* limb = GameObject::Create("Limb");
  limb->transform()->set_position({0, 0.3f, 0});
  auto* c = limb->AddComponent<CapsuleCollider>();
  c->set_radius(0.1f);
  c->set_height(0.6f);
  c->set_center({0, -0.2f, 0.05f});
  limb->AddComponent<Rigidbody>();
  rt.Step(DT);
  btDiscreteDynamicsWorld* bw = PhysicsWorld::Get()->bulletWorld();
  btCollisionObject* floorObject = nullptr;
  btCollisionObject* limbObject = nullptr;
  for (int i = 0; i < bw->getNumCollisionObjects(); ++i) {
    btCollisionObject* o = bw->getCollisionObjectArray()[i];
    (o->getCollisionShape()->isCompound() ? limbObject : floorObject) = o;
  }
  ASSERT_TRUE(floorObject && limbObject);
  btDispatcher* d = bw->getDispatcher();
  btCollisionObjectWrapper a(nullptr, limbObject->getCollisionShape(), limbObject, limbObject->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper b(nullptr, floorObject->getCollisionShape(), floorObject, floorObject->getWorldTransform(), -1, -1);
  int touching = 0;
  btManifoldArray manifolds;
  manifolds.reserve(4);
  auto pairOnce = [&](bool swapped) {
    btCollisionAlgorithm* algo = swapped ? d->findAlgorithm(&b, &a, nullptr, BT_CONTACT_POINT_ALGORITHMS)
                                         : d->findAlgorithm(&a, &b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    btManifoldResult result(swapped ? &b : &a, swapped ? &a : &b);
    if (swapped) algo->processCollision(&b, &a, bw->getDispatchInfo(), &result);
    else algo->processCollision(&a, &b, bw->getDispatchInfo(), &result);
    manifolds.resize(0);
    algo->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) touching += manifolds[m]->getNumContacts() > 0;
    algo->~btCollisionAlgorithm();
    d->freeCollisionAlgorithm(algo);
  };
  pairOnce(false);
  pairOnce(true);
  touching = 0;
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < 20; ++i) pairOnce(i % 2 == 1);
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_EQ(touching, 20);  // the limb lies on the floor: every pair found its contact
}
