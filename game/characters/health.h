#pragma once
// A character with hit points: each lethal hit costs one point and sprays blood away from the
// killer; only the last point lets the real death through.
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/characters/character.h"

namespace engine {
class ParticleSystem;
}

namespace game {

/// A bar showing a fraction; a child named "Fill" (when present) is scaled along x to it.
/// The floating bar of the screens (CooldownSprite) draws it on a world-space canvas instead.
class HealthBar : public engine::Behaviour {
 public:
  virtual void SetValue(float fraction);
  float Value() const { return value; }

  float value = 1.0f;  ///< fraction shown [Limit: 0..1]

  template <class V>
  void Fields(V& v) {
    v("value", value);
  }
};

class PlayerWithHealth : public Character {
 public:
  static constexpr int DEFAULT_MAX_HEALTH = 5;

  void Awake() override;
  /// A hit: costs a point; answers true only when the last point went and the character died.
  bool Die(Character* killer) override;
  void Renew(bool isResetCollector) override;
  void Revive() override;

  int MaxHealth() const { return maxHealth; }
  HealthBar* HeathBar() const { return heathBar.Get(); }
  int CurrentHealth() const { return currentHealth; }
  /// Stores the points and shows currentHealth / maxHealth on the bar.
  void SetCurrentHealth(int value);

  /// Raised on every hit the character can take, before the point is taken.
  engine::Event<PlayerWithHealth*> OnGetHit;

  int maxHealth = DEFAULT_MAX_HEALTH;        ///< points after renew or revive [Limit: >= 1]
  engine::Ref<HealthBar> heathBar;             ///< found in the children when unset
  engine::Ref<engine::ParticleSystem> bloodSplashFX;  ///< played on a hit that leaves the character alive
  int currentHealth = DEFAULT_MAX_HEALTH;    ///< points left

  template <class V>
  void Fields(V& v) {
    Character::Fields(v);
    v("maxHealth", maxHealth);
  }
};

}  // namespace game
