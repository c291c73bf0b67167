/*
 * Holds the steps that weapons share around an attack: starting it when something is in range,
 * ending it on the attack frame, and applying its results to props and bodies. SmashProp leads
 * into SpawnKey when the level grants a key, and SpawnKey hands the grant back if no walkable
 * place is found. The effects are static and need no weapon instance, so callbacks can use them
 * after a flight. Managers and storage may be absent, in which case the effect that needs them is
 * left out.
 */
#include "game/weapons/weapon_base.h"

#include "game/sound/sound_manager.h"

#include "game/characters/blood_controller.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/foundation/object_pool.h"
#include "game/game/collectible_container.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/template_storage.h"
#include "game/weapons/weapon_user.h"

namespace game {

std::function<void(engine::Vector3)> WeaponBase::keyDropped;

WeaponUser* WeaponBase::EquippedModel(const Character* c) {
  if (!c || !c->skinChanger || !c->skinChanger->weapon) return nullptr;
  return c->skinChanger->weapon->GetComponent<WeaponUser>();
}

void WeaponBase::OnAttackFrame() {
  character->SetIsAttacking(false);
  if (WeaponUser* model = EquippedModel(character)) model->OnAttackFrame();
}

void WeaponBase::OnUpdate() {
  if (HasTargetInRange()) character->Attack();
}

void WeaponBase::SpawnKey(engine::Vector3 center) {
  engine::Log::Info("Request key");
  float r = engine::Random::Range(2.0f, 4.0f);
  engine::Vector2 u;
  // Draws points in a square until one falls inside the unit circle, which spreads them evenly
  // over the disc. The result is scaled by r: u = (0.5, 0) and r = 3 give a spot 1.5 units away,
  // so the key can land closer than 2 units but not farther than 4 before it is moved to the
  // walkable area.
  do {
    u = {engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
  } while (u.x * u.x + u.y * u.y > 1.0f);
  engine::Vector3 candidate = center + engine::Vector3{u.x, 0, u.y} * r;
  engine::NavMeshHit hit;
  LevelManager* level = LevelManager::Instance;
  if (!engine::NavMesh::SamplePosition(candidate, hit, 10.0f, engine::NavMesh::AllAreas)) {
    // No place to drop it: the level keeps its key for a later prop.
    if (level) level->CancelKeySpawn();
    return;
  }
  GameManager* gm = GameManager::Instance;
  TemplateStorage* storage = TemplateStorage::Instance;
  Collectible* key = gm && gm->CollectiblePool() && storage && storage->Key
                         ? gm->CollectiblePool()->GetCollectible(storage->Key, true)
                         : nullptr;
  // The grant is not cancelled here: a place was found, and the listener is told of it in place of
  // a real key.
  if (!key) {
    if (keyDropped) keyDropped(hit.position);
    return;
  }
  // Placed where the prop stood first, so that the jump starts there and ends on the walkable
  // spot.
  key->transform()->set_position(center);
  engine::Tweens::Jump(key->transform(), hit.position, 3.0f, 1, 0.5f);
  key->Respawn();
  if (level) level->collectibles.push_back(key);
  if (keyDropped) keyDropped(hit.position);
}

// Needs a live prop. Its position is read once at the start and shared by sound, effect and key,
// and the prop is destroyed last.
void WeaponBase::SmashProp(engine::GameObject* prop) {
  engine::Vector3 at = prop->transform()->position();
  if (SoundManager* sm = SoundManager::Instance()) sm->PlayClipAtPoint(sm->soundData.ObjectBroken, at);
  TemplateStorage* storage = TemplateStorage::Instance;
  if (const engine::Prefab* fx = storage ? storage->FXObjectBreak() : nullptr)
    ObjectPool::Spawn(fx, at, engine::Quaternion::identity());
  LevelManager* level = LevelManager::Instance;
  if (level && level->RequestKeySpawn()) SpawnKey(at);
  engine::Object::Destroy(prop);
}

// The ragdoll is switched on before its body is looked up and pushed. A victim without a body gets
// neither push nor blood, but its ragdoll stays on. A negative drag keeps the body's current
// value, while zero is applied.
void WeaponBase::HitBody(Character* victim, engine::Vector3 impulse, float drag, engine::Vector3 bloodForward) {
  RagdollController* ragdoll = victim->ragdollController;
  if (ragdoll) ragdoll->SetRagdollActive(true);
  engine::Rigidbody* body = ragdoll ? ragdoll->GetComponentInChildren<engine::Rigidbody>(true) : nullptr;
  if (!body) return;
  body->AddForce(impulse, engine::ForceMode::Impulse);
  if (drag >= 0) body->drag = drag;
  if (TemplateStorage* storage = TemplateStorage::Instance; storage && storage->BloodController) {
    engine::GameObject* blood = ObjectPool::Spawn(storage->BloodController, body->transform()->position(),
                                                  engine::Quaternion::LookRotation(bloodForward));
    if (blood) {
      // The blood follows the body as it falls.
      blood->transform()->SetParent(body->transform(), true);
      if (auto* splash = blood->GetComponent<BloodController>()) splash->SplashBlood();
    }
  }
}

}  // namespace game
