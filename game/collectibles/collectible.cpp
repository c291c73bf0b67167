/*
 * Runs pick-ups through a cycle of taken, hidden and respawned, and adds a kind that flees from
 * characters. Hide and Respawn switch the alive flag, model and collider together, while the
 * pending handle holds the one routine that may bring the item back. A fleeing pick-up chooses a
 * new goal from OnUpdate when its timer, arrival or an invalid path calls for it: away from the
 * nearest threat, or a random spot when none is near.
 */
#include "game/collectibles/collectible.h"

#include "game/sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/characters/character.h"
#include "game/characters/collector.h"
#include "game/foundation/object_pool.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/services/analytics.h"
#include "game/game/level_manager.h"

namespace game {

// ---- Collectible ----

void Collectible::Awake() {
  if (!collider) collider = gameObject()->GetComponent<engine::Collider>();
}

// A model switched off from elsewhere also counts as not alive, even while the flag is still set.
bool Collectible::IsAlive() const { return isAlive && (!model || model->activeSelf()); }

void Collectible::Hide() {
  isAlive = false;  // a pick-up without a model is still taken
  if (model) model->SetActive(false);
  if (collider) collider->set_enabled(false);
}

void Collectible::Respawn() {
  // A respawn made early cancels the waiting one, which would otherwise run a second time.
  if (pending) StopRoutine(pending);
  pending = {};
  isAlive = true;
  if (model) model->SetActive(true);
  if (collider) collider->set_enabled(true);
}

void Collectible::DelayedSpawn(float time) {
  Hide();
  if (pending) StopRoutine(pending);
  pending = {};
  if (!isActiveAndEnabled()) return;  // a switched-off pick-up has no frame loop to wait on
  // The item is passed as a parameter and not captured: the lambda object is gone once this
  // function returns, while parameters are kept in the coroutine's own frame.
  auto wait = [](Collectible* self, float seconds) -> engine::Routine {
    // The delay counts in play: nothing runs down during the lobby and the countdown.
    co_await engine::WaitUntil{[] {
      GameManager* gm = GameManager::Instance;
      return gm && gm->GameStateController() && gm->GameStateController()->CurrentGameState() == GameState::IN_GAME;
    }};
    co_await engine::WaitForSeconds{seconds};
    // The handle is cleared before Respawn, which would otherwise stop the very routine that is
    // calling it.
    self->pending = {};
    self->Respawn();
  };
  pending = StartRoutine(wait(this, time));
}

void Collectible::GetCollected(Collector* collector) {
  // Hidden before the sound, effect and event, so anything they trigger already sees the item as
  // taken.
  Hide();
  if (pending) StopRoutine(pending);
  pending = {};
  // This wait starts at once and, unlike DelayedSpawn, does not hold for the IN_GAME state.
  if (parameter && parameter->canRespawn && isActiveAndEnabled()) {
    auto wait = [](Collectible* self, float seconds) -> engine::Routine {
      co_await engine::WaitForSeconds{seconds};
      self->pending = {};
      self->Respawn();
    };
    pending = StartRoutine(wait(this, parameter->respawnTime));
  }
  Character* holder = collector ? collector->GetCharacter() : nullptr;
  // Only the player's own pick-ups are heard; a collectSFX of 0 or less means no sound.
  if (holder && holder->IsPlayer()) {
    if (SoundManager* sm = SoundManager::Instance(); sm && collectSFX > 0)
      sm->PlaySoundCollectible(static_cast<TypeSoundIngame>(collectSFX));
  }
  if (collectFX) {
    engine::Transform* t = transform();
    engine::GameObject* fx = ObjectPool::Spawn(collectFX, t->position() + engine::Vector3(0, 2, 0), t->rotation());
    (void)fx;
  }
  OnDisappear.Invoke(this);
}

void Collectible::OnDisable() {
  // Routines stop with the object; forget the handle so nothing stale is stopped later.
  pending = {};
  // Switching the object off also counts as disappearing, so a listener can hear this again for an
  // item that was already collected.
  OnDisappear.Invoke(this);
}

// ---- PanicCollectible ----

void PanicCollectible::Awake() {
  Collectible::Awake();
  // The runner exists only with a character; without one this is a plain pick-up.
  if (character) navMeshAgent = gameObject()->GetComponent<engine::NavMeshAgent>();
}

bool PanicCollectible::IsTimeToChangeDestination() const {
  if (!navMeshAgent) return false;
  if (engine::Time::time() - lastDestinationTime > changeDestinationTime) return true;
  if (navMeshAgent->remainingDistance() <= navMeshAgent->stoppingDistance) return true;
  // Re-plan when the agent has no usable path; a complete path is followed until the timer.
  return navMeshAgent->pathStatus() == engine::NavMeshPathStatus::PathInvalid;
}

void PanicCollectible::OnUpdate() {
  if (!navMeshAgent || !IsAlive() || !IsTimeToChangeDestination()) return;
  ChooseDestination();
  // Stamped even when no goal was found, so the timer always restarts from the latest attempt.
  lastDestinationTime = engine::Time::time();
}

Character* PanicCollectible::FindThreat() const {
  LevelManager* level = LevelManager::Instance;
  if (!level) return nullptr;
  engine::Vector3 pos = transform()->position();
  Character* best = nullptr;
  float bestDistance = engine::Mathf::Infinity;
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters)) {
    if (!c || !c->IsAlive()) continue;
    float reduce = c->GetCollector() ? c->GetCollector()->GetResource(CollectibleType::ReduceDetectRange) : 0.0f;
    float d = (c->transform()->position() - pos).magnitude();
    // Keeps the nearest living character within 10 units less its ReduceDetectRange: a value of 4
    // leaves 6 units, and 12 is held at 0 instead of going negative.
    if (d < bestDistance && d <= std::max(10.0f - reduce, 0.0f)) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

engine::Vector3 PanicCollectible::GetRunDirection(engine::Vector3 threat) const {
  engine::Vector3 pos = transform()->position();
  engine::Vector3 away = pos - threat;
  // The heading straight away from the threat, in degrees on the ground plane. A threat on the +x
  // side gives 180, which is the direction -x.
  float base = std::atan2(away.z, away.x) * engine::Mathf::Rad2Deg;
  if (base < 0) base += 360.0f;
  auto clear = [&](float offset, engine::Vector3& dir) {
    float a = (base + offset) * engine::Mathf::Deg2Rad;
    dir = engine::Vector3(std::cos(a), 0, std::sin(a));
    engine::NavMeshHit hit;
    // Raycast reports true when it meets an edge of the mesh, so a direction is clear when 2.5
    // units ahead are free.
    return !engine::NavMesh::Raycast(pos, pos + dir * 2.5f, hit, engine::NavMesh::AllAreas);
  };
  // Holds 0 twice and then 1 to 89 on both sides, 180 entries in all, so each heading tried keeps
  // some distance from the threat.
  std::vector<int> offsets{0, 0};
  for (int i = 1; i < 90; ++i) {
    offsets.push_back(i);
    offsets.push_back(-i);
  }
  engine::Vector3 dir;
  while (!offsets.empty()) {
    int k = engine::Random::Range(0, static_cast<int>(offsets.size()));
    float offset = static_cast<float>(offsets[static_cast<size_t>(k)]);
    if (clear(offset, dir)) return dir;
    // A blocked offset is removed, so no entry is drawn twice and the loop must end.
    offsets.erase(offsets.begin() + k);
  }
  for (float offset : {60.0f, -60.0f, 75.0f, -75.0f, 90.0f, -90.0f})
    if (clear(offset, dir)) return dir;
  // Zero means every heading was blocked; ChooseDestination then samples around the present
  // position.
  return engine::Vector3::zero();
}

void PanicCollectible::ChooseDestination() {
  engine::Vector3 pos = transform()->position();
  engine::NavMeshHit hit;
  if (Character* threat = FindThreat()) {
    engine::Vector3 dir = GetRunDirection(threat->transform()->position());
    if (engine::NavMesh::SamplePosition(pos + dir * 3.0f, hit, 3.0f, engine::NavMesh::AllAreas))
      navMeshAgent->SetDestination(hit.position);
    return;
  }
  float mapSize = LevelManager::Instance ? LevelManager::Instance->MapSize() : 0.0f;
  // The upper limit is half the map but at least 50: a map size of 200 gives 10 to 100, and no
  // level gives 10 to 50.
  float r = engine::Random::Range(10.0f, std::max(mapSize * 0.5f, 50.0f));
  // A uniform point in the unit disc, by rejection.
  engine::Vector2 u;
  do {
    u = engine::Vector2(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f));
  } while (u.sqrMagnitude() > 1.0f);
  if (engine::NavMesh::SamplePosition(pos + engine::Vector3(u.x, 0, u.y) * r, hit, r, engine::NavMesh::AllAreas))
    navMeshAgent->SetDestination(hit.position);
}

void PanicCollectible::GetCollected(Collector* collector) {
  Collectible::GetCollected(collector);
  if (GameManager* gm = GameManager::Instance) {
    Analytics::LogLevelCollectLumoraTheFirst(gm->GetDataLevel().level);
    Analytics::LogLevelCollectLumoraTheSecond(gm->GetDataLevel().level);
  }
  // A taken runner must stop moving while hidden; Respawn switches the agent on again.
  if (navMeshAgent) navMeshAgent->set_enabled(false);
}

void PanicCollectible::Respawn() {
  Collectible::Respawn();
  if (navMeshAgent) {
    // The agent is placed where the object stands now before it starts to steer again.
    navMeshAgent->Warp(transform()->position());
    navMeshAgent->set_enabled(true);
  }
}

}  // namespace game
