#include "game/collectibles/collectible.h"

#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace game {

void Collectible::Respawn() {
  isAlive = true;
  gameObject()->SetActive(true);
}

static engine::Routine SpawnAfter(Collectible* c, float delay) {
  co_await engine::WaitForSeconds{delay};
  c->Respawn();
}

void Collectible::DelayedSpawn() {
  float delay = parameter ? parameter->firstSpawnDelay : 0.0f;
  if (delay <= 0 || !gameObject()->activeInHierarchy()) {
    Respawn();
    return;
  }
  StartRoutine(SpawnAfter(this, delay));
}

void Collectible::Collect(engine::Component*) {
  isAlive = false;
  gameObject()->SetActive(false);
}

}  // namespace game
