/*
 * Builds the scene and the figures that the skin tests work on. SetUp fills a catalogue, hats and
 * role data held by the fixture and hands out plain pointers to them through the player data, the
 * game manager and the template storage. Make then assembles one figure and gives it its player
 * flag and role, but leaves SkinChanger::Init to the test. The sizes, names and heights chosen
 * here are what the tests compute their expected values from.
 */
#pragma once
// A start scene with a skin catalogue, hats and role weapons made in code, and figures built
// like the character templates: Model (SkinChanger) with Body, Head (HatAnchor, DefaultHat)
// and ArmR (HandR) parts whose meshes use the CutOff shader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/foundation/preset_positioner.h"
#include "game/game/role_data.h"
#include "game/game/template_storage.h"

namespace game::testing {

/// A hat or weapon model: one mesh, plus a preset pose for weapons.
class ModelPrefab : public engine::Prefab {
 public:
  // id_ belongs to the Prefab base, so it is assigned in the body; an initializer list can only
  // name the class's own members.
  ModelPrefab(std::string id, bool weapon) : weapon_(weapon) { id_ = std::move(id); }
  // Makes a root named after the id with the mesh on a child, so "hat1" gives "hat1" and below it
  // "hat1Mesh". Tests rely on both the names and the two levels.
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    auto* mesh = engine::GameObject::Create(id_ + "Mesh", go->transform());
    mesh->AddComponent<engine::MeshRenderer>()->primitiveName = "Cube";
    if (weapon_) {
      auto* p = go->AddComponent<PresetPositioner>();
      p->presetPosition = {0.1f, 0.2f, 0.3f};
      p->presetRotation = {90, 0, 0};
    }
    return go;
  }

 private:
  bool weapon_;
};

class SkinsFixture : public GameFixture {
 protected:
  static constexpr int SKIN_COUNT = 4;

  void SetUp() override {
    // Has to come first, since the lines below need the managers that the base fixture provides.
    GameFixture::SetUp();
    MakeGameManager(10);
    for (int i = 0; i < SKIN_COUNT; ++i) {
      SkinEntry e;
      e.name = "skin" + std::to_string(i);
      // Runs 0, 0.2, 0.4, 0.6 over the four skins and goes into one channel of each colour, so no
      // two skins share a part's colour.
      float f = 0.2f * static_cast<float>(i);
      e.human = {{f, 0.5f, 0.9f, 1}, {0.9f, 0.8f, f, 1}, {0.2f, f, 0.4f, 1}};
      e.zombie = {{0.3f, 0.6f, f, 1}, {0.4f, 0.7f, 0.3f, 1}, {f, 0.3f, 0.2f, 1}};
      catalogue.skins.push_back(e);
    }
    pdm->dataTexture = &catalogue;
    for (int i = 0; i < 3; ++i) hats.push_back(std::make_unique<ModelPrefab>("hat" + std::to_string(i), false));
    for (int i = 0; i < 2; ++i) swords.push_back(std::make_unique<ModelPrefab>("sword" + std::to_string(i), true));
    bow = std::make_unique<ModelPrefab>("bow", true);
    // Filled in the order of the Role values, because the lines below index roles by Role. A role
    // given no weapons, such as Human, has an empty list and holds nothing.
    for (int i = 0; i < 5; ++i) {
      roles[i].speed = 10;
      gm->roleDatas.push_back(&roles[i]);
    }
    // Two swords make 2 the first invalid index; the single bow makes a random pick for the Hunter
    // predictable.
    roles[static_cast<int>(Role::Sword)].weapons = {swords[0].get(), swords[1].get()};
    roles[static_cast<int>(Role::Sword)].skill = {Skill::Sword};
    roles[static_cast<int>(Role::Hunter)].weapons = {bow.get()};
    roles[static_cast<int>(Role::Monster)].skill = {Skill::Zombie};
    auto* store = engine::GameObject::Create("TemplateStorage");
    storage = store->AddComponent<TemplateStorage>();
    for (auto& h : hats) storage->Hats.push_back(h.get());
  }

  struct Figure {
    // Neither pointer owns its object: they are valid only while the figure is in the scene.
    Character* character;
    SkinChanger* skin;
  };

  /// A figure standing at `at`; its root carries the tag "Player" like every character.
  Figure Make(const std::string& name, Role role, bool player = false, engine::Vector3 at = {}) {
    // The tree is put together between BeginBuild and EndBuild, as the SkinChanger is added before
    // the parts it has to find.
    rt->BeginBuild();
    auto* root = engine::GameObject::Create(name);
    root->tag = "Player";
    root->transform()->set_position(at);
    auto* c = root->AddComponent<Character>();
    auto* model = engine::GameObject::Create("Model", root->transform());
    auto* changer = model->AddComponent<SkinChanger>();
    // A range of 4: a sweep value v gives the height -1 + 4 * v above the feet. It reaches past
    // the parts, centred at 1 to 1.7, on both sides.
    changer->minCutOutHeight = -1;
    changer->maxCutOutHeight = 3;
    // Returns the pivot, not the mesh below it, so that anchors can be hung on the part.
    auto part = [&](const char* partName, float y, engine::Transform* parent) {
      auto* p = engine::GameObject::Create(partName, parent);
      p->transform()->set_localPosition({0, y, 0});
      auto* mesh = engine::GameObject::Create(std::string(partName) + "Mesh", p->transform());
      auto* r = mesh->AddComponent<engine::MeshRenderer>();
      r->primitiveName = "Sphere";
      r->shaderName = "CutOff";
      return p;
    };
    part("Body", 1.0f, model->transform());
    auto* head = part("Head", 1.7f, model->transform());
    auto* arm = part("ArmR", 1.4f, model->transform());
    engine::GameObject::Create("HatAnchor", head->transform())->transform()->set_localPosition({0, 0.25f, 0});
    // Has a renderer but not the CutOff shader, and must not be counted among the three body
    // meshes.
    auto* ownHat = engine::GameObject::Create("DefaultHat", head->transform());
    ownHat->AddComponent<engine::MeshRenderer>()->primitiveName = "Cone";
    engine::GameObject::Create("HandR", arm->transform())->transform()->set_localPosition({0, -0.6f, 0});
    rt->EndBuild(root);
    c->SetPlayer(player);
    c->SetRole(role);
    return {c, changer};
  }

  // The path is relative to the Model object, with slashes between levels; a path that does not
  // exist gives null.
  static engine::GameObject* Child(SkinChanger* s, const char* path) {
    engine::Transform* t = s->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }

  DataTextureSkin catalogue;
  std::vector<std::unique_ptr<ModelPrefab>> hats;
  std::vector<std::unique_ptr<ModelPrefab>> swords;
  std::unique_ptr<ModelPrefab> bow;
  RoleData roles[5];
  TemplateStorage* storage = nullptr;
};

}  // namespace game::testing
