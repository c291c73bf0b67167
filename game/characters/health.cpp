/*
 * Puts a points counter in front of a character's death and mirrors it on a bar. Points change
 * through SetCurrentHealth, so the bar follows them on waking, on hits, on renewal and on revival.
 */
#include "game/characters/health.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace game {

void HealthBar::SetValue(float fraction) {
  value = std::clamp(fraction, 0.0f, 1.0f);
  if (engine::Transform* fill = transform()->Find("Fill")) {
    engine::Vector3 s = fill->localScale();
    fill->set_localScale({value, s.y, s.z});
  }
}

void PlayerWithHealth::Awake() {
  Character::Awake();
  if (maxHealth < 1) {
    engine::Log::Warning("PlayerWithHealth: maxHealth must be at least 1; using 1");
    maxHealth = 1;
  }
  if (!heathBar) heathBar = GetComponentInChildren<HealthBar>(true);
  if (!bloodSplashFX) {
    if (engine::Transform* fx = transform()->Find("BloodSplashFX")) bloodSplashFX = fx->gameObject()->GetComponent<engine::ParticleSystem>();
  }
  // Comes after the check on maxHealth, since the bar's fraction divides by it.
  SetCurrentHealth(maxHealth);
}

void PlayerWithHealth::SetCurrentHealth(int value) {
  currentHealth = value;
  if (engine::Exists(heathBar)) heathBar->SetValue(static_cast<float>(currentHealth) / static_cast<float>(maxHealth));
}

// With 5 points, four hits return false and the fifth reaches 0 and passes to Character::Die. A
// hit refused by CanDie costs nothing and raises no event.
bool PlayerWithHealth::Die(Character* killer) {
  if (!CanDie()) return false;
  OnGetHit.Invoke(this);
  SetCurrentHealth(currentHealth - 1);
  if (currentHealth <= 0) return Character::Die(killer);
  if (killer && engine::Exists(bloodSplashFX)) {
    engine::Vector3 own = transform()->position();
    engine::Vector3 from = killer->transform()->position();
    // Levelling the two positions keeps the splash horizontal.
    from.y = own.y;
    engine::Vector3 away = own - from;
    // Standing on the killer gives no direction; the splash keeps its last one.
    if (away.sqrMagnitude() > 0) bloodSplashFX->transform()->set_rotation(engine::Quaternion::LookRotation(away));
    bloodSplashFX->Play();
  }
  return false;
}

void PlayerWithHealth::Renew(bool isResetCollector) {
  Character::Renew(isResetCollector);
  SetCurrentHealth(maxHealth);
}

void PlayerWithHealth::Revive() {
  Character::Revive();
  SetCurrentHealth(maxHealth);
}

}  // namespace game
