#pragma once
// The weapon model held in hand: its kind, its hit effect and, for bows, the arrow template.
#include "engine/core/component.h"
#include "engine/core/prefab.h"
#include "game/game/game_types.h"

namespace game {

class WeaponUser : public engine::Behaviour {
 public:
  /// Spawns a copy of `fx` where it stands, left behind under the template store.
  virtual void OnAttackFrame();

  const engine::Prefab* fx = nullptr;  ///< hit effect template, may be absent
  engine::Transform* fxAnchor = nullptr;  ///< pose of every hit effect (the model's own when absent)
  WeaponType weaponType = WeaponType::None;  ///< kind of model
  engine::Ref<engine::GameObject> newFx;  ///< the last hit effect spawned

  template <class V>
  void Fields(V& v) {
    v("fx", fx);
    v("fxAnchor", fxAnchor);
    v("weaponType", weaponType);
  }

 protected:
  void PlaceEffect(engine::Vector3 position, engine::Quaternion rotation, engine::Vector3 scale);
};

class BowWeaponUser : public WeaponUser {
 public:
  const engine::Prefab* arrow = nullptr;  ///< arrow template; arrows start at this model's pose

  template <class V>
  void Fields(V& v) {
    WeaponUser::Fields(v);
    v("arrow", arrow);
  }
};

class HammerWeaponUser : public WeaponUser {
 public:
  /// The effect lands on the ground below the hammer.
  void OnAttackFrame() override;
};

}  // namespace game
