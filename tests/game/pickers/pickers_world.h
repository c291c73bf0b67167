#pragma once
// Templates made in code for the picker tests: a weapon model and the picker itself.
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/weapons/weapon_picker.h"

namespace game::testing {

/// A weapon model: one cube mesh.
class ModelPrefab : public engine::Prefab {
 public:
  explicit ModelPrefab(std::string id) { id_ = std::move(id); }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    go->AddComponent<engine::MeshRenderer>()->primitiveName = "Cube";
    return go;
  }
};

/// The picker template: a WeaponPicker and its "Sphere" holder.
class PickerPrefab : public engine::Prefab {
 public:
  PickerPrefab() { id_ = "picker"; }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create("Picker", parent);
    engine::GameObject::Create("Sphere", go->transform());
    go->AddComponent<WeaponPicker>()->radius = 1.5f;
    return go;
  }
};

}  // namespace game::testing
