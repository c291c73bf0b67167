#include "engine/physics/physics_world.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// ---- registry ----

struct WorldRegistry {
  struct Entry {
    Runtime* rt;
    std::unique_ptr<RuntimeToken> token;
    std::unique_ptr<PhysicsWorld> world;
  };
  static std::vector<Entry>& List() {
    static std::vector<Entry> list;
    return list;
  }
  static PhysicsWorld* Lookup(bool create) {
    Runtime* rt = Runtime::Current();
    if (!rt) {
      if (create) Log::Error("Physics used with no Runtime");
      return nullptr;
    }
    auto& list = List();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].rt != rt) continue;
      if (Object::Resolve(list[i].token->GetHandle()) == list[i].token.get()) return list[i].world.get();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));  // a dead Runtime's world
      break;
    }
    if (!create) return nullptr;
    Entry e{rt, std::make_unique<RuntimeToken>(), std::unique_ptr<PhysicsWorld>(new PhysicsWorld())};
    PhysicsWorld* w = e.world.get();
    list.push_back(std::move(e));
    rt->AddSystem(w);
    return w;
  }
};

PhysicsWorld* PhysicsWorld::Get() { return WorldRegistry::Lookup(true); }
PhysicsWorld* PhysicsWorld::Find() { return WorldRegistry::Lookup(false); }

// ---- Bullet objects ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(this)) {
  layerMatrix_.fill(~0u);
  // The trigger lists get room for a crowded level's worth once, so play does not grow them.
  constexpr size_t TRIGGER_PAIRS = 128;
  pairs_.reserve(TRIGGER_PAIRS);
  scratchPairs_.reserve(TRIGGER_PAIRS);
  scratchExits_.reserve(TRIGGER_PAIRS / 4);
  scratchEnters_.reserve(TRIGGER_PAIRS / 4);
  impl_->world.setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
  // Normally empty by now (the Runtime destroyed every component); let go of what is left.
  for (Joint* j : std::vector<Joint*>(joints_)) {
    j->Drop();
    j->world_ = nullptr;
    j->registered_ = false;
  }
  for (Rigidbody* rb : std::vector<Rigidbody*>(bodies_)) {
    if (rb->body_ && rb->body_->isInWorld()) impl_->world.removeRigidBody(rb->body_.get());
    if (rb->body_) rb->body_->setUserIndex2(-1);
    rb->world_ = nullptr;
    rb->inWorld_ = false;
  }
  for (Collider* c : std::vector<Collider*>(colliders_)) {
    if (c->object_ && c->object_->getBroadphaseHandle()) impl_->world.removeCollisionObject(c->object_.get());
    if (c->object_) c->object_->setUserIndex2(-1);
    c->world_ = nullptr;
    c->inWorld_ = false;
  }
  if (auto* rt = Runtime::Current()) rt->RemoveSystem(this);
}

btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() const { return &impl_->world; }

void PhysicsWorld::set_gravity(Vector3 g) {
  gravity_ = g;
  impl_->world.setGravity(ToBt(g));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("IgnoreLayerCollision: layers must be 0..31");
    return;
  }
  auto set = [&](int r, int c) {
    if (ignore) layerMatrix_[r] &= ~(1u << c);
    else layerMatrix_[r] |= 1u << c;
  };
  set(a, b);
  set(b, a);
  // Wake everything so resting contacts are re-judged.
  for (Rigidbody* rb : bodies_)
    if (rb->body_ && !rb->isKinematic_) rb->body_->activate(true);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !((layerMatrix_[a] >> b) & 1u);
}

bool PhysicsWorld::LayersCollide(int a, int b) const { return (layerMatrix_[a & 31] >> (b & 31)) & 1u; }

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int child) {
  if (o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer());
  if (o->getUserIndex() == KindRigidbody) {
    const auto& parts = static_cast<Rigidbody*>(o->getUserPointer())->colliders();
    if (parts.empty()) return nullptr;
    return child >= 0 && static_cast<size_t>(child) < parts.size() ? parts[static_cast<size_t>(child)] : parts[0];
  }
  return nullptr;
}

int PhysicsWorld::LayerOf(const btCollisionObject* o) {
  if (o->getUserIndex() == KindCollider) return static_cast<Collider*>(o->getUserPointer())->gameObject()->layer;
  if (o->getUserIndex() == KindRigidbody) return static_cast<Rigidbody*>(o->getUserPointer())->gameObject()->layer;
  return 0;
}

bool PhysicsWorld::IsTriggerObject(const btCollisionObject* o) {
  return o->getUserIndex() == KindCollider && static_cast<Collider*>(o->getUserPointer())->isTrigger_;
}

void PhysicsWorld::AddObject(btCollisionObject* o) {
  if (o->getBroadphaseHandle()) return;
  if (auto* rb = btRigidBody::upcast(o)) {
    impl_->world.addRigidBody(rb, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    jointsPending_ = true;  // joints waiting for this body can connect now
    simulatedStale_ = true;
  } else {
    impl_->world.addCollisionObject(o, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  }
  o->setUserIndex3(-1);  // a new proxy: its first box leaves out the contact margin
  IndexObject(o);
}

void PhysicsWorld::IndexObject(btCollisionObject* o) {
  int layer = LayerOf(o) & 31;
  byLayer_[static_cast<size_t>(layer)].push_back(o);
  o->setUserIndex2(layer);
}

void PhysicsWorld::UnindexObject(btCollisionObject* o) {
  int layer = o->getUserIndex2();
  if (layer < 0 || layer > 31) return;
  auto& list = byLayer_[static_cast<size_t>(layer)];
  auto it = std::find(list.begin(), list.end(), o);
  if (it != list.end()) list.erase(it);
  o->setUserIndex2(-1);
}

void PhysicsWorld::ReindexIfMoved(btCollisionObject* o) {
  // Layers are plain fields: a change is seen here, at the sync.
  if (!o->getBroadphaseHandle() || o->getUserIndex2() == (LayerOf(o) & 31)) return;
  UnindexObject(o);
  IndexObject(o);
}

void PhysicsWorld::RemoveObject(btCollisionObject* o) {
  if (!o->getBroadphaseHandle()) return;
  UnindexObject(o);
  o->setUserIndex3(-1);
  if (auto* rb = btRigidBody::upcast(o)) {
    impl_->world.removeRigidBody(rb);
    simulatedStale_ = true;
  } else {
    impl_->world.removeCollisionObject(o);
  }
}

void PhysicsWorld::UpdateBox(btCollisionObject* o) { impl_->world.UpdateBox(o); }

void PhysicsWorld::WakeBodiesIn(Vector3 mn, Vector3 mx) {
  // Nobody asleep (the usual case while anything moves): no search for sleepers.
  if (!mayHaveSleepers_) return;
  struct Waker final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
      auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
      if (IsDynamicBody(o) && !o->isActive()) o->activate(true);
      return true;
    }
  } waker;
  impl_->broadphase.aabbTest(ToBt(mn), ToBt(mx), waker);
}

// ---- registration ----

void PhysicsWorld::AddCollider(Collider* c) {
  c->world_ = this;
  c->inWorld_ = true;
  if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end()) colliders_.push_back(c);
  Refresh(c->gameObject());
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  if (!c->inWorld_) return;
  c->inWorld_ = false;
  Refresh(c->gameObject());
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  DropPairsOf(c);
}

void PhysicsWorld::ForgetCollider(Collider* c) {
  if (c->object_) RemoveObject(c->object_.get());
  if (Rigidbody* rb = c->bodyOwner_) {
    // Its shape is in the body's compound: rebuild the body without it.
    std::vector<Collider*> rest;
    for (Collider* p : rb->parts_)
      if (p != c) rest.push_back(p);
    bool added = rb->body_ && rb->body_->isInWorld();
    if (added) {
      for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
      RemoveObject(rb->body_.get());
    }
    rb->SetParts(rest);
    if (added) AddObject(rb->body_.get());
  }
  c->bodyOwner_ = nullptr;
  c->inWorld_ = false;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [c](const TriggerPair& p) { return p.a.Get() == c || p.b.Get() == c ||
                                                                 p.idA == c->GetInstanceID() ||
                                                                 p.idB == c->GetInstanceID(); }),
               pairs_.end());
  c->world_ = nullptr;
}

void PhysicsWorld::ColliderChanged(Collider* c) {
  // The shape may be replaced; trigger pairs that no longer qualify end at the next step.
  if (c->object_) RemoveObject(c->object_.get());
  Refresh(c->gameObject());
}

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
  rb->world_ = this;
  rb->inWorld_ = true;
  if (std::find(bodies_.begin(), bodies_.end(), rb) == bodies_.end()) bodies_.push_back(rb);
  simulatedStale_ = true;
  Refresh(rb->gameObject());
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
  if (!rb->inWorld_) return;
  rb->inWorld_ = false;
  Refresh(rb->gameObject());
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), rb), bodies_.end());
  simulatedStale_ = true;
}

void PhysicsWorld::ForgetRigidbody(Rigidbody* rb) {
  for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
  if (rb->body_) RemoveObject(rb->body_.get());
  for (Collider* c : rb->parts_) c->bodyOwner_ = nullptr;  // they rejoin as static at the next refresh
  rb->parts_.clear();
  rb->inWorld_ = false;
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), rb), bodies_.end());
  simulatedStale_ = true;
  rb->world_ = nullptr;
}

void PhysicsWorld::RigidbodyChanged(Rigidbody* rb) {
  for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
  if (rb->body_) RemoveObject(rb->body_.get());
  Refresh(rb->gameObject());
}

void PhysicsWorld::AddJoint(Joint* j) {
  j->world_ = this;
  j->registered_ = true;
  jointsPending_ = true;
  if (std::find(joints_.begin(), joints_.end(), j) == joints_.end()) joints_.push_back(j);
}

void PhysicsWorld::RemoveJoint(Joint* j) {
  j->Drop();
  j->registered_ = false;
  joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}

void PhysicsWorld::Refresh(GameObject* go) {
  if (!go) return;
  Rigidbody* rb = go->GetComponent<Rigidbody>();
  if (rb && !rb->inWorld_) {
    // Leaving the world: the body goes, its colliders turn static below.
    for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
    if (rb->body_) RemoveObject(rb->body_.get());
    for (Collider* c : rb->parts_) c->bodyOwner_ = nullptr;
    rb->parts_.clear();
    rb->partVersions_.clear();
    rb = nullptr;
  }
  std::vector<Collider*> parts;
  for (size_t i = 0; i < go->components().size(); ++i) {
    auto* c = dynamic_cast<Collider*>(go->components()[i].get());
    if (!c) continue;
    bool part = c->inWorld_ && rb && !c->isTrigger_ && !c->IsController();
    bool standalone = c->inWorld_ && !part;
    Vector3 scale = go->transform()->lossyScale();
    Vector3 abs{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    bool rebuild = c->shapeDirty_ || !c->shape_ || abs != c->shapeScale_;
    if (c->object_ && (!standalone || rebuild)) RemoveObject(c->object_.get());
    if (!standalone) c->object_.reset();
    if (c->inWorld_ && rebuild) {
      if (c->bodyOwner_ && c->bodyOwner_->body_) {
        // The old shape is in the compound: take the body out before the shape goes.
        for (Joint* j : std::vector<Joint*>(c->bodyOwner_->joints_)) j->Drop();
        RemoveObject(c->bodyOwner_->body_.get());
      }
      c->EnsureShape();
    }
    c->bodyOwner_ = part ? rb : nullptr;
    if (part && c->shape_) parts.push_back(c);
    if (standalone && c->shape_) {
      if (!c->object_) {
        c->object_ = std::make_unique<btCollisionObject>();
        c->object_->setUserIndex(KindCollider);
        c->object_->setUserPointer(c);
      }
      auto* o = c->object_.get();
      o->setCollisionShape(c->shape_.get());
      int flags = o->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
      flags |= c->IsController() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      o->setCollisionFlags(flags);
      o->setActivationState(ISLAND_SLEEPING);
      Vector3 p;
      Quaternion q;
      c->WorldPose(p, q);
      o->setWorldTransform(ToBt(p, q));
      c->syncedPos_ = p;
      c->syncedRot_ = q;
      c->syncedScale_ = scale;
      c->syncedStamp_ = go->transform()->worldChangeStamp();
      AddObject(o);
    }
  }
  if (!rb) return;
  bool wasAdded = rb->body_ && rb->body_->isInWorld();
  std::vector<Collider*> before = rb->parts_;
  auto oldShape = rb->body_ ? rb->body_->getCollisionShape() : nullptr;
  rb->SetParts(parts);
  if (rb->isKinematic_ && parts.empty()) {
    // Kinematic with every collider off, the body can touch nothing and nothing moves it:
    // it waits outside the world (a ragdoll's limbs while their character lives), so the
    // broadphase and the per-step sync never see it. Its joints come back with it.
    if (wasAdded) {
      for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
      RemoveObject(rb->body_.get());
    }
    return;
  }
  bool shapeChanged = !rb->body_ || rb->body_->getCollisionShape() != oldShape || before != rb->parts_;
  btRigidBody* body = rb->body_.get();
  bool kinematicNow = (body->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
  if (wasAdded && !shapeChanged && kinematicNow == rb->isKinematic_) return;
  if (wasAdded) {
    for (Joint* j : std::vector<Joint*>(rb->joints_)) j->Drop();
    RemoveObject(body);
  }
  int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rb->isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  Transform* t = go->transform();
  btTransform pose = ToBt(t->position(), t->rotation());
  body->setWorldTransform(pose);
  body->setInterpolationWorldTransform(pose);
  rb->syncedPos_ = t->position();
  rb->syncedRot_ = t->rotation();
  rb->syncedStamp_ = t->worldChangeStamp();
  rb->appliedMass_ = -1;
  rb->appliedGravity_ = -1;
  rb->ApplySettings(Time::fixedDeltaTime());
  AddObject(body);
  // addRigidBody resets gravity to the world's; the body's own choice wins.
  rb->appliedGravity_ = -1;
  rb->ApplySettings(Time::fixedDeltaTime());
  if (rb->isKinematic_) {
    body->setActivationState(DISABLE_DEACTIVATION);
  } else {
    body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
  }
}

// ---- keeping Bullet in step with the transforms ----

void PhysicsWorld::SyncCollider(Collider* c) {
  btCollisionObject* o = c->object_.get();
  if (!o || !o->getBroadphaseHandle()) return;
  // Nothing on the way to the root changed since the last look: the pose is the same.
  uint64_t stamp = c->transform()->worldChangeStamp();
  if (stamp == c->syncedStamp_) return;
  c->syncedStamp_ = stamp;
  Vector3 scale = c->transform()->lossyScale();
  if (scale != c->syncedScale_) {
    c->syncedScale_ = scale;
    ColliderChanged(c);  // the shape carries the scale
    return;
  }
  Vector3 p;
  Quaternion q;
  c->WorldPose(p, q);
  if (p == c->syncedPos_ && q == c->syncedRot_) return;
  btVector3 mn0, mx0, mn1, mx1;
  impl_->world.getBroadphase()->getAabb(o->getBroadphaseHandle(), mn0, mx0);
  o->setWorldTransform(ToBt(p, q));
  impl_->world.UpdateBox(o);
  impl_->world.getBroadphase()->getAabb(o->getBroadphaseHandle(), mn1, mx1);
  c->syncedPos_ = p;
  c->syncedRot_ = q;
  // Something that moved away from under a sleeping body must wake it.
  mn0.setMin(mn1);
  mx0.setMax(mx1);
  WakeBodiesIn(FromBt(mn0), FromBt(mx0));
}

void PhysicsWorld::SyncRigidbody(Rigidbody* rb) {
  btRigidBody* body = rb->body_.get();
  if (!body || !body->isInWorld()) return;
  Transform* t = rb->transform();
  uint64_t stamp = t->worldChangeStamp();
  if (stamp == rb->syncedStamp_) return;
  rb->syncedStamp_ = stamp;
  Vector3 scale = t->lossyScale();
  Vector3 abs{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  if (abs != rb->builtScale_) {
    for (Collider* c : rb->parts_) c->shapeDirty_ = true;
    RigidbodyChanged(rb);
    return;
  }
  Vector3 p = t->position();
  Quaternion q = t->rotation();
  if (p == rb->syncedPos_ && q == rb->syncedRot_) return;
  btTransform pose = ToBt(p, q);
  body->setWorldTransform(pose);
  if (!rb->isKinematic_) {
    // A teleport: no sweep from the old place.
    body->setInterpolationWorldTransform(pose);
    body->activate(true);
  }
  impl_->world.updateSingleAabb(body);
  rb->syncedPos_ = p;
  rb->syncedRot_ = q;
}

const std::vector<Rigidbody*>& PhysicsWorld::Simulated() {
  if (simulatedStale_) {
    simulated_.clear();
    for (Rigidbody* rb : bodies_)
      if (rb->body_ && rb->body_->isInWorld()) simulated_.push_back(rb);
    simulatedStale_ = false;
  }
  return simulated_;
}

void PhysicsWorld::SyncTransforms() {
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* c = colliders_[i];
    // Colliders whose body owner was deleted rejoin as static ones here.
    if (c->inWorld_ && !c->object_ && !c->bodyOwner_) Refresh(c->gameObject());
    SyncCollider(c);
    if (c->object_) ReindexIfMoved(c->object_.get());
  }
  // A copy, since a body's sync may take it out of the world or put it back; kept storage,
  // swapped out while in use.
  std::vector<Rigidbody*> bodies;
  bodies.swap(scratchBodies_);
  bodies.assign(Simulated().begin(), Simulated().end());
  for (Rigidbody* rb : bodies) {
    SyncRigidbody(rb);
    if (rb->body_) ReindexIfMoved(rb->body_.get());
  }
  bodies.clear();
  if (scratchBodies_.capacity() < bodies.capacity()) scratchBodies_.swap(bodies);
  if (auto* rt = Runtime::Current()) syncFrame_ = rt->frameCount;
  syncStep_ = stepCount_;
}

void PhysicsWorld::SyncForQuery() {
  auto* rt = Runtime::Current();
  if (autoSyncTransforms || !rt || rt->frameCount != syncFrame_ || stepCount_ != syncStep_) SyncTransforms();
}

void PhysicsWorld::FrameStart() {}

void PhysicsWorld::WriteBack() {
  // Bodies fall asleep in the step (or by Rigidbody::Sleep, which says so): this is where it
  // is seen whether any are asleep until the next step.
  mayHaveSleepers_ = false;
  for (Rigidbody* rb : Simulated()) {
    btRigidBody* body = rb->body_.get();
    if (!body || !body->isInWorld() || rb->isKinematic_) continue;
    if (!body->isActive()) {
      mayHaveSleepers_ = true;
      continue;
    }
    const btTransform& t = body->getWorldTransform();
    rb->WritePose(FromBt(t.getOrigin()), FromBt(t.getRotation()));
    // Keep Bullet on exactly what the transform holds, so runs repeat bit for bit.
    btTransform back = ToBt(rb->syncedPos_, rb->syncedRot_);
    body->setWorldTransform(back);
  }
}

void PhysicsWorld::FixedStep(float dt) {
  if (dt <= 0) return;
  SyncTransforms();
  // Joints wait for both their bodies; only the events that can make one ready start a
  // new round, and a round goes through every joint in order, so joints connect as before.
  if (jointsPending_) {
    jointsPending_ = false;
    for (size_t i = 0; i < joints_.size(); ++i) joints_[i]->TryCreate();
  }
  for (Rigidbody* rb : Simulated()) {
    btRigidBody* body = rb->body_.get();
    if (!body || !body->isInWorld()) continue;
    rb->ApplySettings(dt);
    if (rb->hasMoveTarget_ || rb->hasRotTarget_) {
      btTransform pose = body->getWorldTransform();
      if (rb->hasMoveTarget_) pose.setOrigin(ToBt(rb->movePos_));
      if (rb->hasRotTarget_) pose.setRotation(ToBt(rb->moveRot_));
      // Kinematic bodies get their velocity from the move; dynamic ones just go there.
      body->setWorldTransform(pose);
      if (!rb->isKinematic_) body->setInterpolationWorldTransform(pose);
      body->activate(true);
      rb->hasMoveTarget_ = rb->hasRotTarget_ = false;
      if (rb->isKinematic_) rb->WritePose(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    }
  }
  impl_->world.stepSimulation(dt, 0, dt);
  ++stepCount_;
  WriteBack();
  // A snapshot, since dropping a joint may change the list; taken into kept storage and
  // swapped out while in use, so that a step started from a callback has its own.
  std::vector<Joint*> joints;
  joints.swap(scratchJoints_);
  joints.assign(joints_.begin(), joints_.end());
  for (Joint* j : joints) {
    if (j->constraint_ && !j->constraint_->isEnabled()) {
      j->broken_ = true;
      j->Drop();
      Log::Info("Joint on '" + j->name() + "' broke");
    }
  }
  joints.clear();
  if (scratchJoints_.capacity() < joints.capacity()) scratchJoints_.swap(joints);
  // Colliders that ride on moved bodies (triggers, child colliders) follow before triggers run.
  for (size_t i = 0; i < colliders_.size(); ++i) SyncCollider(colliders_[i]);
  syncStep_ = stepCount_;
  if (auto* rt = Runtime::Current()) syncFrame_ = rt->frameCount;
  UpdateTriggers();
}

// ---- triggers ----

void PhysicsWorld::CollectTriggerPairs(std::vector<TriggerPair>& out) {
  out.clear();
  struct Gather final : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* list;
    bool process(const btBroadphaseProxy* p) override {
      list->push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
      return true;
    }
  } gather;
  gather.list = &impl_->candidates;
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* t = colliders_[i];
    if (!t->isTrigger_ || !t->object_ || !t->object_->getBroadphaseHandle()) continue;
    btCollisionObject* to = t->object_.get();
    btVector3 mn, mx;
    impl_->world.getBroadphase()->getAabb(to->getBroadphaseHandle(), mn, mx);
    impl_->candidates.clear();
    impl_->broadphase.aabbTest(mn, mx, gather);
    int tLayer = t->gameObject()->layer;
    Rigidbody* tOwner = t->attachedRigidbody();
    bool tMoves = tOwner || t->IsController();
    for (const btCollisionObject* o : impl_->candidates) {
      if (o == to || HasNoParts(o)) continue;
      if (!LayersCollide(tLayer, LayerOf(o))) continue;
      Rigidbody* oOwner = OwnerOf(o);
      if (tOwner && tOwner == oOwner) continue;
      TouchTest test;
      test.other = o;
      impl_->world.contactPairTest(to, const_cast<btCollisionObject*>(o), test);
      if (!test.touched) continue;
      for (int bit = 0; bit < 64; ++bit) {
        if (!((test.touched >> bit) & 1)) continue;
        Collider* other = ColliderOf(o, bit);
        if (!other || other == t) continue;
        // Unity's rule: something in the pair must be a rigidbody or a controller.
        if (!tMoves && !other->attachedRigidbody() && !other->IsController()) continue;
        TriggerPair p;
        p.idA = std::min(t->GetInstanceID(), other->GetInstanceID());
        p.idB = std::max(t->GetInstanceID(), other->GetInstanceID());
        p.a = p.idA == t->GetInstanceID() ? t : other;
        p.b = p.idA == t->GetInstanceID() ? other : t;
        out.push_back(p);
      }
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsWorld::UpdateTriggers() {
  CollectTriggerPairs(scratchPairs_);
  // Kept storage, swapped out while callbacks run (one of them may step the world again).
  std::vector<TriggerPair> exits, enters;
  exits.swap(scratchExits_);
  enters.swap(scratchEnters_);
  exits.clear();
  enters.clear();
  std::set_difference(pairs_.begin(), pairs_.end(), scratchPairs_.begin(), scratchPairs_.end(),
                      std::back_inserter(exits));
  std::set_difference(scratchPairs_.begin(), scratchPairs_.end(), pairs_.begin(), pairs_.end(),
                      std::back_inserter(enters));
  pairs_.swap(scratchPairs_);
  for (const TriggerPair& p : exits) Deliver(p, false);
  for (const TriggerPair& p : enters) {
    // An earlier callback may have ended this pair already.
    if (std::binary_search(pairs_.begin(), pairs_.end(), p)) Deliver(p, true);
  }
  exits.clear();
  enters.clear();
  if (scratchExits_.capacity() < exits.capacity()) scratchExits_.swap(exits);
  if (scratchEnters_.capacity() < enters.capacity()) scratchEnters_.swap(enters);
}

namespace {
void SendTo(GameObject* go, Collider* other, bool enter) {
  if (!go || go->IsDestroyRequested() || !go->activeInHierarchy()) return;
  Ref<GameObject> keep(go);
  Ref<Collider> otherRef(other);  // a callback may destroy the other side at once
  // Trigger messages reach disabled behaviours too, as in the engine the game expects.
  for (size_t i = 0; keep && otherRef && i < go->components().size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(go->components()[i].get());
    if (!b || b->IsDestroyRequested()) continue;
    if (enter) b->OnTriggerEnter(other);
    else b->OnTriggerExit(other);
  }
}

void SendSide(Collider* self, Collider* other, bool enter) {
  Ref<Collider> selfRef(self), otherRef(other);
  GameObject* go = self->gameObject();
  SendTo(go, other, enter);
  // The callbacks may have destroyed either side (DestroyImmediate frees at once).
  if (!selfRef || !otherRef) return;
  Rigidbody* rb = self->attachedRigidbody();
  if (rb && rb->gameObject() != go) SendTo(rb->gameObject(), other, enter);
}
}  // namespace

void PhysicsWorld::Deliver(const TriggerPair& p, bool enter) {
  if (auto* rt = Runtime::Current(); !rt || rt->isQuitting()) return;
  Collider* a = p.a.Get();
  Collider* b = p.b.Get();
  if (!a || !b) return;
  SendSide(a, b, enter);
  if (p.a && p.b) SendSide(b, a, enter);
}

void PhysicsWorld::DropPairsOf(Collider* c) {
  std::vector<TriggerPair> ended;
  for (const TriggerPair& p : pairs_)
    if (p.a.Get() == c || p.b.Get() == c) ended.push_back(p);
  if (ended.empty()) return;
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [c](const TriggerPair& p) { return p.a.Get() == c || p.b.Get() == c; }),
               pairs_.end());
  for (const TriggerPair& p : ended) Deliver(p, false);
}

}  // namespace engine
