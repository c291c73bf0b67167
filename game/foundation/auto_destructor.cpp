/*
 * Each activation starts a routine that waits timeDestroy seconds and then removes the object;
 * disabling stops the wait, so a later activation counts from zero again.
 */
#include "game/foundation/auto_destructor.h"

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "game/foundation/yielders.h"

namespace game {

void AutoDestructor::OnEnable() { pending_ = StartRoutine(RemoveLater()); }

void AutoDestructor::OnDisable() {
  // Deactivating the object already stops its routines; a disabled component stops too.
  StopRoutine(pending_);
  pending_ = {};
}

engine::Routine AutoDestructor::RemoveLater() {
  co_await Yielders::Get(timeDestroy);
  // Dropped before Remove, because switching the object off can lead to OnDisable, which would
  // otherwise stop the very routine running here.
  pending_ = {};
  Remove();
}

void AutoDestructor::Remove() {
  engine::GameObject* go = gameObject();
  if (isPutToPool || typeDestroy == TypeDestroy::PutToPool)
    engine::Pool::Despawn(go);
  else if (typeDestroy == TypeDestroy::Disable)
    go->SetActive(false);
  else
    engine::Object::Destroy(go);
}

}  // namespace game
