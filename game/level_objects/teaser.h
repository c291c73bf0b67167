#pragma once
// A character sleeping behind a portal's doors that now and then jumps out to taunt and
// back. Killed while out, it pays the player coins and scatters its pick-ups around it.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/collectibles/collectible_parameter.h"
#include "game/foundation/fsm.h"

namespace game {

class Character;
class FSMAction;
class PortalOpener;

class Teaser : public engine::Behaviour {
 public:
  enum class State : int32_t { Sleeping = 0, Taunt = 1 };
  /// Distance of its scattered pick-ups, units.
  static constexpr float SCATTER_RADIUS = 4.0f;

  Teaser();
  ~Teaser() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Character* GetCharacter() const { return character.Get(); }
  int32_t CurrentState() const;
  engine::Transform* HidingSpot() const { return hidingSpot ? hidingSpot : transform(); }

  float timeStayOnGround = 2;  ///< seconds out of the hole per taunt [Limit: > 0]
  float chanceToShowUp = 0.5f; ///< [Limit: 0..1]
  float timeHide = 2;          ///< seconds
  float timeSleep = 2;         ///< seconds of one sleep [Limit: > 0]
  int coinAmount = 10;         ///< [Limit: >= 0] coins paid to the player when it dies
  engine::GameObject* coinFX = nullptr;
  PortalOpener* portalOpener = nullptr;
  engine::Transform* hidingSpot = nullptr;
  std::vector<const CollectibleParameter*> collectibleParameters;

  template <class V>
  void Fields(V& v) {
    v("timeStayOnGround", timeStayOnGround);
    v("chanceToShowUp", chanceToShowUp);
    v("timeHide", timeHide);
    v("timeSleep", timeSleep);
    v("coinAmount", coinAmount);
    v("coinFX", coinFX);
    v("portalOpener", portalOpener);
    v("hidingSpot", hidingSpot);
    v("collectibleParameters", collectibleParameters);
  }

 private:
  friend class TeaserPlay;
  friend class TeaserSleep;
  friend class TeaserTaunt;
  void SetUp();
  void OnCharacterDie(Character* c);
  void Scatter();
  void Place(const CollectibleParameter* p, engine::Vector3 to);

  engine::Ref<Character> character;
  bool setUp = false;
  std::unique_ptr<FSM> machine;
  std::unique_ptr<FSMAction> sleepAction, tauntAction, teaserAction;
  FSMState* attachedTo = nullptr;
  engine::Subscription dieSub;
};

}  // namespace game
