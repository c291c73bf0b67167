#pragma once
// A pick-up lying in a level: a visible model, a pick-up collider on the "Collectibles"
// layer and the parameter saying what it gives. Hidden → available (Respawn) → taken
// (GetCollected, with an optional timed return).
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/routine/routine.h"
#include "game/collectibles/collectible_parameter.h"

namespace engine {
class Collider;
class NavMeshAgent;
}  // namespace engine

namespace game {

class Character;
class Collector;

class Collectible : public engine::Behaviour {
 public:
  const CollectibleParameter* Parameters() const { return parameter; }
  const CollectibleParameter* GetParameter() const { return parameter; }
  void SetParameters(const CollectibleParameter* p) { parameter = p; }
  engine::GameObject* Model() const { return model; }
  /// The model shows and the pick-up has not been taken.
  bool IsAlive() const;
  bool IsKeyCollectible() const { return parameter && parameter->IsKeyCollectible(); }

  void Awake() override;
  void OnDisable() override;

  /// Makes it available.
  virtual void Respawn();
  /// Hides it now; it shows `time` seconds after play (IN_GAME) has begun.
  void DelayedSpawn(float time);
  /// Taken; `collector` may be none (the level taking it silently).
  virtual void GetCollected(Collector* collector);
  /// The per-frame step while the level runs.
  virtual void OnUpdate() {}

  engine::Event<Collectible*> OnDisappear;  ///< taken, or its object switched off

  const CollectibleParameter* parameter = nullptr;  ///< what it gives (a shared data asset)
  int collectSFX = 0;                               ///< sound when the player takes it; 0 = none
  const engine::Prefab* collectFX = nullptr;        ///< effect spawned where it was taken, may be none
  engine::GameObject* model = nullptr;              ///< shown while available
  engine::Collider* collider = nullptr;             ///< pick-up collider; found on the object when unset
  bool isAlive = true;                              ///< cleared when taken or hidden, set by Respawn

  template <class V>
  void Fields(V& v) {
    v("parameter", parameter);
    v("collectSFX", collectSFX);
    v("collectFX", collectFX);
    v("model", model);
  }

 protected:
  void Hide();

  engine::RoutineHandle pending;  ///< the running delay or respawn, if any
};

/// A pick-up that runs away from characters on the navigation mesh.
class PanicCollectible : public Collectible {
 public:
  void Awake() override;
  void OnUpdate() override;
  void GetCollected(Collector* collector) override;
  void Respawn() override;

  /// A running direction away from `threat`: zero when every candidate hits a mesh edge.
  engine::Vector3 GetRunDirection(engine::Vector3 threat) const;
  /// The nearest living character within its own detection distance, or none.
  Character* FindThreat() const;
  engine::NavMeshAgent* Agent() const { return navMeshAgent; }

  Character* character = nullptr;       ///< set: the runner is on (its agent is looked up)
  float changeDestinationTime = 1.0f;   ///< longest seconds between two destination choices [Limit: >= 0]
  float lastDestinationTime = 0.0f;     ///< game time of the last choice

  template <class V>
  void Fields(V& v) {
    Collectible::Fields(v);
    v("character", character);
    v("changeDestinationTime", changeDestinationTime);
  }

 private:
  bool IsTimeToChangeDestination() const;
  void ChooseDestination();

  engine::NavMeshAgent* navMeshAgent = nullptr;
  mutable engine::LiveList<Character> characters_;  ///< the level's, walked every frame: kept between frames
};

}  // namespace game
