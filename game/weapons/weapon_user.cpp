/*
 * Shows a pooled effect at the frame an attack lands. The attack methods choose the pose, from the
 * anchor or the weapon's own transform, and PlaceEffect does the rest; without an fx nothing
 * happens.
 */
#include "game/weapons/weapon_user.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "game/foundation/object_pool.h"
#include "game/game/template_storage.h"

namespace game {

void WeaponUser::PlaceEffect(engine::Vector3 position, engine::Quaternion rotation, engine::Vector3 scale) {
  newFx = ObjectPool::Spawn(fx, position, rotation, false);
  if (!newFx) return;
  // Scale and parent are set while the effect is inactive, so it first appears in its final state.
  newFx->transform()->set_localScale(scale);
  // Left in the world so it stays where it struck while the character moves on.
  if (TemplateStorage::Instance) newFx->transform()->SetParent(TemplateStorage::Instance->transform(), true);
  newFx->SetActive(true);
}

void WeaponUser::OnAttackFrame() {
  if (!fx) return;
  engine::Transform* a = fxAnchor ? fxAnchor : transform();
  PlaceEffect(a->position(), a->rotation(), a->lossyScale());
}

void HammerWeaponUser::OnAttackFrame() {
  if (!fx) return;
  engine::Transform* a = fxAnchor ? fxAnchor : transform();
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(a->position(), engine::Vector3::down(), hit, 300.0f)) {
    // The effect sits 4 units above the ground hit: ground at y 2 puts it at y 6. Its rotation is
    // fixed and ignores the anchor's.
    PlaceEffect(hit.point + engine::Vector3::up() * 4.0f, engine::Quaternion::Euler(0, 1, 0), a->lossyScale());
  } else {
    engine::Log::Info("oh no");
    PlaceEffect(a->position(), a->rotation(), a->lossyScale());
  }
}

}  // namespace game
