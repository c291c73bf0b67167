#pragma once
// A weapon lying on the ground: a floating weapon model in a sphere. A living character that
// is not a Monster and walks into it takes the weapon and the role that wields it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "game/game/game_types.h"

namespace game {

class Character;

class WeaponPicker : public engine::Behaviour {
 public:
  void Awake() override;
  void Update() override;

  /// A random weapon model of the role (from the role records) shown in the sphere.
  void SetRole(Role role);
  /// Shows a copy of `model`'s template; without one the picker cleans itself up.
  void SetWeaponUser(engine::GameObject* model, Role role);
  /// Back to the pool; raises OnRemoved once and forgets every listener.
  void Clean();
  /// Holds a listener's subscription until the picker leaves the ground.
  void Keep(engine::Subscription s) { listeners_.push_back(std::move(s)); }
  /// Whether `c` may take the picker now (alive, not a Monster, same floor, within reach).
  bool CanBeTakenBy(const Character* c) const;

  Role GetRole() const { return Role_; }
  float Radius() const { return radius; }
  engine::GameObject* Model() const { return model.Get(); }

  float radius = 1.5f;                 ///< pick-up reach and display size, units [Limit: > 0.5]
  engine::Transform* sphere = nullptr;  ///< holder of the displayed model ("Sphere" child when unset)
  Role Role_ = Role::Sword;            ///< the role the picker gives
  engine::Vector3 position;            ///< where the picker was put on the ground, world units
  engine::Ref<engine::GameObject> model;  ///< the displayed weapon model, or none

  /// Raised when a character takes the picker (before it goes back to the pool).
  engine::Event<WeaponPicker*> OnPickedUp;
  /// Raised whenever the picker leaves the ground, taken or cleaned up.
  engine::Event<WeaponPicker*> OnRemoved;

  template <class V>
  void Fields(V& v) {
    v("radius", radius);
    v("sphere", sphere);
  }

 private:
  engine::LiveList<Character> characters_;  ///< kept for the check every frame on the ground
  void ShowModel(engine::GameObject* shown, Role role);
  std::vector<engine::Subscription> listeners_;
  bool onGround_ = false;  ///< between display and Clean; guards a second Clean
};

}  // namespace game
