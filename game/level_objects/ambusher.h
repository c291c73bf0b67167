#pragma once
// A character hiding behind a portal's doors: it peeks out and looks around, drops back when
// someone comes near, and jumps out to strike whoever comes within reach. It borrows a
// character from the pool and runs its own machine while the game is in play.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/foundation/fsm.h"
#include "game/game/game_types.h"

namespace game {

class Character;
class FSMAction;
class PortalOpener;

class Ambusher : public engine::Behaviour {
 public:
  enum class State : int32_t { Checking = 0, Ambushing = 1, Attacking = 2 };
  /// Roles an ambusher is drawn from: the ones that carry a weapon to strike with.
  static constexpr Role ARMED_ROLES[4] = {Role::Sword, Role::Hunter, Role::Monster, Role::Bat};

  Ambusher();
  ~Ambusher() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Character* GetCharacter() const { return character.Get(); }
  /// The machine's state, or -1 before play.
  int32_t CurrentState() const;
  bool IsSetUp() const { return setUp; }
  engine::Transform* HidingSpot() const { return hidingSpot ? hidingSpot : transform(); }
  float CheckHeight() const;

  float checkRadius = 10;      ///< units [Limit: > 0]
  float checkMinTime = 1;      ///< seconds [Limit: >= 0]
  engine::Transform* checkPosition = nullptr;  ///< height it peeks at; the ambusher's own height (its floor) when unset
  float ambushRadius = 5;      ///< units [Limit: > 0]
  float ambushMaxTime = 5;     ///< seconds [Limit: > 0]
  engine::Transform* hidingSpot = nullptr;  ///< the ambusher's own transform when unset
  float attackDelayTime = 0.3f;  ///< seconds
  float attackTime = 2;        ///< seconds [Limit: > 0]
  float characterScaleRatio = 1;
  PortalOpener* portalOpener = nullptr;

  template <class V>
  void Fields(V& v) {
    v("checkRadius", checkRadius);
    v("checkMinTime", checkMinTime);
    v("checkPosition", checkPosition);
    v("ambushRadius", ambushRadius);
    v("ambushMaxTime", ambushMaxTime);
    v("hidingSpot", hidingSpot);
    v("attackDelayTime", attackDelayTime);
    v("attackTime", attackTime);
    v("characterScaleRatio", characterScaleRatio);
    v("portalOpener", portalOpener);
  }

 private:
  friend class AmbusherPlay;
  friend class AmbusherCheck;
  friend class AmbusherHide;
  friend class AmbusherAttack;
  void SetUp();
  void Detach();

  engine::Ref<Character> character;
  bool setUp = false;
  std::unique_ptr<FSM> machine;
  std::unique_ptr<FSMAction> checkAction, ambushAction, attackAction;
  std::unique_ptr<FSMAction> ambusherAction;  ///< on the game's in-game state
  FSMState* attachedTo = nullptr;
};

}  // namespace game
