/*
 * Makes the player attack during play and turns each reported death into a ring of pick-ups.
 * StartLevel subscribes to Character::OnDie; a death then runs through SpawnCollectibles, which
 * asks DropCount for the number and calls Drop for each spot found on the navigation mesh.
 */
#include "game/game/level_counter_strike_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/foundation/vector_ulti.h"
#include "game/game/collectible_container.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_nav.h"

namespace game {

void LevelCounterStrikeManager::StartLevel() {
  LevelManager::StartLevel();
  dropSub = Character::OnDie.Subscribe([this](Character* c, Character*) { SpawnCollectibles(c); });
}

void LevelCounterStrikeManager::Update() {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->GameStateController() || gm->GameStateController()->CurrentGameState() != GameState::IN_GAME) return;
  if (Character* me = Player(); me && me->IsAlive()) me->Attack();
}

// The subscribed lambda holds a raw this pointer, so the subscription must end before the level
// goes away.
void LevelCounterStrikeManager::OnDestroy() {
  dropSub.Reset();
  LevelManager::OnDestroy();
}

// With minGoldDrop 3, carrying 7.9 gives 3 + 7 = 10, carrying 5000 gives 1003, and NaN or infinity
// gives 3. Capping before the cast keeps the value within int range.
int LevelCounterStrikeManager::DropCount(float carriedGold) const {
  // Only whole coins count; a bad carried amount drops nothing extra.
  int carried = std::isfinite(carriedGold) && carriedGold > 0 ? static_cast<int>(std::min(carriedGold, 1000.0f)) : 0;
  return std::max(0, minGoldDrop) + carried;
}

void LevelCounterStrikeManager::SpawnCollectibles(Character* character) {
  if (!character) return;
  float carried = character->GetCollector() ? character->GetCollector()->GetResource(CollectibleType::Gold) : 0.0f;
  const int n = DropCount(carried);
  if (n <= 0) return;
  const engine::Vector3 p = character->transform()->position();
  // A random start angle turns the whole ring; ten items then sit 36 degrees apart. A spot without
  // navigation mesh nearby is left out, so n is an upper limit.
  float a = engine::Random::Range(0.0f, 360.0f);
  for (int i = 0; i < n; ++i) {
    engine::Vector3 dir = VectorUlti::GetVectorFromAngle(a);
    engine::Vector3 found;
    if (LevelNav::SamplePosition(p + dir * RING_RADIUS, DROP_SEARCH, found)) {
      bool special = engine::Random::value() < chanceLumoraSpawn;
      Drop(special ? lumoraParameter : goldParameter, p, found);
    }
    a += 360.0f / static_cast<float>(n);
  }
}

void LevelCounterStrikeManager::Drop(const CollectibleParameter* q, engine::Vector3 from, engine::Vector3 to) {
  GameManager* gm = GameManager::Instance;
  // An unset parameter drops nothing; the other kind does not stand in for it.
  if (!q || !gm || gm->IsLevelLoading() || !gm->CollectiblePool()) return;
  Collectible* c = gm->CollectiblePool()->GetCollectible(q, true);
  if (!c) return;
  engine::Transform* t = c->transform();
  t->set_position(from);
  engine::Tweens::Jump(t, to, 10.0f, 1, 1.0f).SetEase(engine::Ease::InQuad).SetLink(c->gameObject());
  c->Respawn();
  collectibles.emplace_back(c);
}

}  // namespace game
