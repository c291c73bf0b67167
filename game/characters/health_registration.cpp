/*
 * Makes the health, ragdoll and blood components, the cooldown sprite and the particle system
 * known to the component registry under fixed names.
 */
#include "game/characters/health_registration.h"

#include "engine/content/content.h"
#include "engine/render/particle_system.h"
#include "game/characters/blood_controller.h"
#include "game/characters/health.h"
#include "game/characters/ragdoll_controller.h"
#include "game/ui/cooldown_sprite.h"

namespace game {

void RegisterHealthContent() {
  using engine::ComponentRegistry;
  // Each name is looked up first, so an entry that already exists is kept and calling this
  // function again registers nothing twice.
  if (!ComponentRegistry::Find("PlayerWithHealth")) ComponentRegistry::Register<PlayerWithHealth>("PlayerWithHealth");
  if (!ComponentRegistry::Find("HealthBar")) ComponentRegistry::Register<HealthBar>("HealthBar");
  if (!ComponentRegistry::Find("CooldownSprite")) ComponentRegistry::Register<CooldownSprite>("CooldownSprite");
  if (!ComponentRegistry::Find("RagdollController")) ComponentRegistry::Register<RagdollController>("RagdollController");
  if (!ComponentRegistry::Find("BloodController")) ComponentRegistry::Register<BloodController>("BloodController");
  if (!ComponentRegistry::Find("ParticleSystem")) ComponentRegistry::Register<engine::ParticleSystem>("ParticleSystem");
}

}  // namespace game
