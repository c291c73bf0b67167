#pragma once
// A level world for character tests: the lead's level fixture plus role data, a difficulty
// and helpers to make characters by hand.
#include <memory>

#include "../game/level_fixture.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_system.h"
#include "game/characters/character.h"
#include "game/game/level_difficulty.h"
#include "game/game/role_data.h"

namespace game::testing {

class CharacterWorld : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    for (int i = 0; i < 5; ++i) {
      roles[i].speed = i == static_cast<int>(Role::Monster) ? 6.0f : 5.0f;
      roles[i].hearingRadius = i == static_cast<int>(Role::Monster) ? 8.0f : 6.0f;
    }
    difficulty.aiSpeed.value = 20;
    difficulty.aiSpeed.maxValue = 20;  // the limit caps the value too
  }
  /// A level with role data and a 20 % AI speed bonus; not started.
  void MakeWorld(int humans = 2, int monsters = 1, float levelTime = 60) {
    MakeLevel(humans, monsters, levelTime);
    for (auto& r : roles) gm->roleDatas.push_back(&r);
    level->overrideLevelDifficulty = &difficulty;
    level->levelDifficulty = &difficulty;
  }
  Character* Make(const char* name, engine::Vector3 at, Role role, bool player = false) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    auto* c = go->AddComponent<Character>();
    c->SetPlayer(player);
    c->SetRole(role);
    return c;
  }
  void StepSeconds(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) rt->Step(dt);
  }
  /// A 40 × 40 walkable floor, baked.
  void BakeFloor() {
    auto* go = engine::GameObject::Create("NavFloor");
    auto* s = go->AddComponent<engine::NavMeshSource>();
    s->center = {0, -0.5f, 0};
    s->size = {40, 1, 40};
    s->walkable = true;
    ASSERT_TRUE(engine::NavMeshSystem::Get()->Bake());
  }

  RoleData roles[5];
  LevelDifficulty difficulty;
};

}  // namespace game::testing
