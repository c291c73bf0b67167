/*
 * Carries a pooled box on a character's model and tweens it between an open pose above the user
 * and a closed pose over it. Equip spawns the box and hands it to Appear, which binds the user and
 * clears the flags of an earlier use. EnterStealthMode and DisableStealthMode then alternate,
 * guarded by isInStealthMode, until Despawn detaches the box and returns it to the pool. Each pose
 * change kills the transform's running tweens before starting its own, so the old move does not
 * fight the new one.
 */
#include "game/level_objects/stealth_box.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/characters/perspective_camera.h"
#include "game/foundation/object_pool.h"
#include "game/game/template_storage.h"

namespace game {

StealthBox* StealthBox::Equip(Character* character) {
  if (!character) return nullptr;
  // Read from the store every time: a pointer kept past the store's life would dangle.
  const engine::Prefab* box = TemplateStorage::Instance ? TemplateStorage::Instance->StealthBox : nullptr;
  if (!box) {
    engine::Log::Warning("StealthBox: no hiding-box template in the template store");
    return nullptr;
  }
  engine::Transform* at = character->transform();
  auto* stealthBox = ObjectPool::Spawn<StealthBox>(box, at->position(), at->rotation());
  if (!stealthBox) {
    engine::Log::Warning("StealthBox: the hiding-box template has no StealthBox");
    return nullptr;
  }
  stealthBox->Appear(character);
  return stealthBox;
}

void StealthBox::Awake() {
  if (!navMeshObstacle) navMeshObstacle = GetComponentInChildren<engine::NavMeshObstacle>(true);
  // A box starts out open, so it must not block navigation until it closes.
  SetObstacle(false);
}

// A null character leaves the box unbound where it is. Otherwise it grows from scale zero at the
// closed position up to the open one; with the default normalPosition, a player's box ends at
// local y 2.6 + 0.5 = 3.1.
void StealthBox::Appear(Character* character) {
  isInStealthMode = false;
  isDespawning = false;
  user = engine::Ref<Character>(character);
  SetObstacle(false);
  if (!character) return;
  engine::Transform* tr = transform();
  engine::Transform* model = character->aliveCharacter ? character->aliveCharacter->transform() : character->transform();
  tr->SetParent(model, false);
  tr->set_localPosition(stealthPosition);
  tr->set_localScale(engine::Vector3::zero());
  tr->set_localRotation(engine::Quaternion::identity());
  engine::Tweens::Kill(tr);
  engine::Vector3 open = normalPosition;
  if (UserIsPlayer()) open.y += PLAYER_OPEN_RAISE;
  engine::Tweens::LocalMove(tr, open, 0.3f).SetEase(engine::Ease::InCubic);
  engine::Tweens::Scale(tr, scaleOnNormal, 0.5f).SetEase(engine::Ease::OutQuart);
}

// The closed height follows the camera: with the default positions and a player's eye at world y
// 3.0, EyeOffset gives 0.2 and the box settles at 0.9 + 0.1 + 0.2 = 1.2.
void StealthBox::EnterStealthMode() {
  if (isInStealthMode || isDespawning) return;
  float h = EyeOffset();
  isInStealthMode = true;
  engine::Transform* tr = transform();
  engine::Tweens::Kill(tr);
  engine::Vector3 closed = stealthPosition;
  if (UserIsPlayer()) closed.y += PLAYER_CLOSED_RAISE;
  closed.y += h;
  engine::Tweens::LocalMove(tr, closed, 0.3f).SetEase(engine::Ease::InBack);
  engine::Tweens::Scale(tr, scaleOnStealth, 0.3f).SetEase(engine::Ease::OutQuad);
  SetSit(true);
  SetObstacle(true);
}

void StealthBox::DisableStealthMode() {
  if (!isInStealthMode) return;
  isInStealthMode = false;
  float h = EyeOffset();
  engine::Transform* tr = transform();
  engine::Tweens::Kill(tr);
  engine::Vector3 open = normalPosition;
  if (UserIsPlayer()) open.y += PLAYER_OPEN_RAISE;
  open.y += h;
  engine::Tweens::LocalMove(tr, open, 0.3f).SetEase(engine::Ease::OutBack);
  engine::Tweens::Scale(tr, scaleOnNormal, 0.3f).SetEase(engine::Ease::OutQuad);
  SetSit(false);
  SetObstacle(false);
}

void StealthBox::Despawn() {
  // Until the final callback clears the flag, a repeated call would restart the rise and the
  // shrink.
  if (isDespawning) return;
  // A box that closed over its user lets it stand up again.
  if (isInStealthMode) SetSit(false);
  isInStealthMode = false;
  isDespawning = true;
  SetObstacle(false);
  engine::Transform* tr = transform();
  engine::Tweens::Kill(tr);
  // Off the user: its model may be pooled or hidden while the box still rises.
  tr->SetParent(nullptr, true);
  // Without a parent this is a world height, 7.6 by default. The rise fills the 0.5 s by which the
  // shrink is delayed.
  engine::Tweens::MoveY(tr, normalPosition.y + 5.0f, 0.5f).SetEase(engine::Ease::InBack);
  // The callback holds the box's handle alone, small enough for the function to keep in place.
  engine::Handle self = gameObject()->GetHandle();
  engine::Tweens::Scale(tr, 0.0f, 1.0f).SetDelay(0.5f).SetEase(engine::Ease::OutBack).OnComplete([self] {
    auto* go = dynamic_cast<engine::GameObject*>(engine::Object::Resolve(self));
    StealthBox* box = go ? go->GetComponent<StealthBox>() : nullptr;
    // The box may have been destroyed during the tween; then there is nothing to give back.
    if (!box) return;
    box->isDespawning = false;
    box->user = {};
    ObjectPool::Despawn(go);
  });
}

void StealthBox::Update() {
  Character* c = user.Get();
  if (!c || isDespawning) return;
  engine::Transform* eye = c->perspectiveCamera ? c->perspectiveCamera->GetCameraTransform() : nullptr;
  // Setting the world rotation each frame overrides the turn inherited from the model.
  transform()->set_rotation(eye ? eye->rotation() : c->transform()->rotation());
}

// Zero without a user or a camera, which keeps the authored heights; negative for an eye below
// EYE_HEIGHT.
float StealthBox::EyeOffset() const {
  Character* c = user.Get();
  engine::Transform* eye = c && c->perspectiveCamera ? c->perspectiveCamera->GetCameraTransform() : nullptr;
  return eye ? eye->position().y - EYE_HEIGHT : 0.0f;
}

bool StealthBox::UserIsPlayer() const {
  Character* c = user.Get();
  return c && c->IsPlayer();
}

void StealthBox::SetObstacle(bool on) {
  if (navMeshObstacle) navMeshObstacle->set_enabled(on);
}

void StealthBox::SetSit(bool on) {
  if (Character* c = user.Get()) c->Animator().SetBool(SIT, on);
}

}  // namespace game
