#pragma once
// A level world with hand-made figures: a root with Model and its six parts at the shipped
// templates' places, so the ragdoll builds the same bodies as in play.
#include "../characters/character_world.h"
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "game/characters/health.h"
#include "game/characters/ragdoll_controller.h"

namespace game::testing {

class HealthWorld : public CharacterWorld {
 protected:
  struct PartPlace {
    const char* name;
    engine::Vector3 at;
  };
  static constexpr PartPlace PARTS[] = {{"Body", {0, 1.05f, 0}},   {"Head", {0, 1.72f, 0}},
                                        {"ArmL", {-0.4f, 1.42f, 0}}, {"ArmR", {0.4f, 1.42f, 0}},
                                        {"LegL", {-0.15f, 0.72f, 0}}, {"LegR", {0.15f, 0.72f, 0}}};

  /// Model and its parts under `root`.
  static engine::GameObject* AddFigure(engine::GameObject* root) {
    auto* model = engine::GameObject::Create("Model", root->transform());
    for (const PartPlace& p : PARTS) {
      auto* part = engine::GameObject::Create(p.name, model->transform());
      part->transform()->set_localPosition(p.at);
    }
    return model;
  }

  /// A solid floor whose top is at y = 0.
  static void AddGround() {
    auto* go = engine::GameObject::Create("Ground");
    go->transform()->set_position({0, -0.5f, 0});
    go->AddComponent<engine::BoxCollider>()->set_size({40, 1, 40});
  }
};

}  // namespace game::testing
