#pragma once
// Armed characters with bodies the rays can meet, walls and breakable props, on the
// character tests' level world. The attack animation is played by AttackFrameDriver: it
// hands the attack frame to the weapon a fixed time after the attack starts.
#include <string>

#include "../characters/character_world.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/foundation/layer.h"
#include "game/weapons/cone_fov_weapon.h"
#include "game/weapons/fov_data.h"
#include "game/weapons/rectangle_fov_weapon.h"
#include "game/weapons/weapon_factory.h"
#include "game/weapons/weapon_user.h"
#include "game/weapons/weapons_registration.h"

namespace game::testing {

/// Counts ragdoll switches; carries one body for pushes.
class CountingRagdoll : public RagdollController {
 public:
  void SetRagdollActive(bool on) override { on ? ++onCount : ++offCount; }
  int onCount = 0;
  int offCount = 0;
};

class AttackFrameDriver : public engine::Behaviour {
 public:
  void LateUpdate() override {
    Character* c = GetComponent<Character>();
    if (c && c->IsAttacking() && c->GetWeapon() && engine::Time::time() - c->timeAttack >= delay) c->GetWeapon()->OnAttackFrame();
  }
  float delay = 0.25f;  ///< seconds from the attack's start to its hit
};

class SimplePrefab : public engine::Prefab {
 public:
  explicit SimplePrefab(std::string id) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override {
    built.push_back(engine::GameObject::Create(id_, parent));
    return built.back();
  }
  mutable std::vector<engine::GameObject*> built;  ///< every object made, oldest first
};

class WeaponsWorld : public CharacterWorld {
 protected:
  static constexpr int BLOCK_MASK = (1 << 0) | (1 << Layer::Player) | (1 << Layer::BreakableObject) | (1 << 13);

  void SetUp() override {
    CharacterWorld::SetUp();
    WeaponGeometry::Reset();
    RegisterWeaponsContent();
    keysDropped = 0;
    WeaponBase::keyDropped = [this](engine::Vector3) { ++keysDropped; };
  }
  void TearDown() override {
    WeaponBase::keyDropped = nullptr;
    Weapon::factory = nullptr;
    WeaponGeometry::Reset();
    CharacterWorld::TearDown();
  }

  /// Gives a character a body, a weapon model and a ragdoll body, facing +z by default.
  void Arm(Character* c, bool bow = false) {
    engine::GameObject* go = c->gameObject();
    go->tag = "Player";
    go->layer = Layer::Player;
    c->fovBlockLayer = BLOCK_MASK;
    auto* body = engine::GameObject::Create("Body", go->transform());
    body->transform()->set_localPosition({0, 1, 0});
    body->layer = c->GetRole() == Role::Monster ? 13 : Layer::Player;
    body->AddComponent<engine::CapsuleCollider>();
    auto* ragGo = engine::GameObject::Create("Ragdoll", go->transform());
    auto* rag = ragGo->AddComponent<CountingRagdoll>();
    auto* bone = engine::GameObject::Create("Bone.002", ragGo->transform());
    bone->transform()->set_localPosition({0, 1, 0});
    auto* rb = bone->AddComponent<engine::Rigidbody>();
    rb->set_isKinematic(true);
    c->ragdollController = rag;
    auto* model = engine::GameObject::Create("Model", go->transform());
    c->skinChanger = model->AddComponent<SkinChanger>();
    auto* weaponGo = engine::GameObject::Create("Weapon", model->transform());
    weaponGo->transform()->set_localPosition({0, 1, 0.3f});
    if (bow) {
      auto* b = weaponGo->AddComponent<BowWeaponUser>();
      b->arrow = &arrowPrefab;
    } else {
      weaponGo->AddComponent<WeaponUser>();
    }
    c->skinChanger->weapon = weaponGo;
    go->AddComponent<AttackFrameDriver>();
    c->SetWeapon();  // again, now that it can see
  }
  Character* MakeArmed(const char* name, engine::Vector3 at, Role role, bool bow = false) {
    Character* c = Make(name, at, role);
    Arm(c, bow || role == Role::Hunter);
    level->characters.push_back(c);  // the cone weapons look among the level's characters
    return c;
  }
  engine::GameObject* Wall(engine::Vector3 at, engine::Vector3 size) {
    auto* go = engine::GameObject::Create("Wall");
    go->transform()->set_position(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
    return go;
  }
  engine::GameObject* Prop(engine::Vector3 at) {
    engine::GameObject* go = Wall(at, {0.8f, 2, 0.8f});
    go->name = "Crate";
    go->tag = "Breakable";
    go->layer = Layer::BreakableObject;
    return go;
  }

  SimplePrefab arrowPrefab{"arrow"};
  int keysDropped = 0;
};

}  // namespace game::testing
