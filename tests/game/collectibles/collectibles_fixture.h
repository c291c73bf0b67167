#pragma once
// A level with a game manager, pick-up templates made in code from parameters, and
// characters placed by hand (no role flow): enough to drive collectors and spawners.
#include <memory>
#include <string>
#include <vector>

#include "../game/level_fixture.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/physics/collider.h"
#include "game/characters/collector.h"
#include "game/collectibles/collectible.h"
#include "game/collectibles/collectible_parameter.h"
#include "game/game/collectible_container.h"

namespace game::testing {

/// A pick-up template: a trigger box on the "Collectibles" layer and a model child.
class PickupPrefab : public engine::Prefab {
 public:
  PickupPrefab(std::string id, const CollectibleParameter* p) : parameter(p) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    go->layer = engine::LayerMask::NameToLayer("Collectibles");
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->set_isTrigger(true);
    box->set_size({0.1f, 0.1f, 0.1f});  // reach is then measured to the pick-up's centre
    auto* model = engine::GameObject::Create("Model", go->transform());
    auto* c = go->AddComponent<Collectible>();
    c->parameter = parameter;
    c->model = model;
    return go;
  }
  const CollectibleParameter* parameter;
};

inline CollectibleParameter MakeParameter(std::vector<CollectibleResource> resources, bool onlyPlayer = false) {
  CollectibleParameter p;
  p.containedResourses = std::move(resources);
  p.isOnlyPlayer = onlyPlayer;
  return p;
}

class CollectiblesFixture : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    gold = MakeParameter({{CollectibleType::Gold, 10, -1, 0}});
    key = MakeParameter({{CollectibleType::Key, 1, -1, 0}});
    speed = MakeParameter({{CollectibleType::Speed, 3, 5, 0}});
    playerOnly = MakeParameter({{CollectibleType::Gold, 5, -1, 0}}, true);
    // Template 1 is never built as itself (the pool makes template 0 instead): a spare gold.
    for (const CollectibleParameter* p : {&gold, &gold, &key, &speed, &playerOnly})
      pickupPrefabs.push_back(std::make_unique<PickupPrefab>("pickup" + std::to_string(pickupPrefabs.size()), p));
    MakeLevel(1, 0, 60.0f);
    for (auto& p : pickupPrefabs) gm->collectibleTemplates.push_back(p.get());
  }

  Character* MakeCharacter(const std::string& name, engine::Vector3 at, bool isPlayer) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    auto* c = go->AddComponent<Character>();
    c->SetPlayer(isPlayer);
    return c;
  }

  Collectible* Place(const CollectibleParameter& p, engine::Vector3 at) {
    Collectible* c = gm->CollectiblePool()->GetCollectible(&p, true);
    c->transform()->set_position(at);
    c->Respawn();
    return c;
  }

  /// Runs frames until `seconds` of game time have passed.
  void Advance(float seconds) {
    int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    Step(frames);
  }

  void BakeFloor() {
    auto* go = engine::GameObject::Create("NavFloor");
    auto* s = go->AddComponent<engine::NavMeshSource>();
    s->center = {0, -0.5f, 0};
    s->size = {40, 1, 40};
    s->walkable = true;
    ASSERT_TRUE(engine::NavMeshSystem::Get()->Bake());
  }

  CollectibleParameter gold, key, speed, playerOnly;
  std::vector<std::unique_ptr<PickupPrefab>> pickupPrefabs;
};

}  // namespace game::testing
