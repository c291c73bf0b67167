/*
 * Lets a character borrowed from the pool wait in a hiding spot, peek out and strike whoever comes
 * near. Start borrows it, and the first Update after the level has loaded arms it, builds a
 * three-state machine and adds an action to the game's in-play state. That action ticks the
 * machine during play and sends the character into hiding when play ends. The states share the
 * character, its height tweens and its can-kill and can-die flags, so each sets both flags on
 * entry. OnDestroy detaches the action before giving the character back.
 */
#include "game/level_objects/ambusher.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/math/math.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/foundation/fsm_action.h"
#include "game/foundation/fsm_state.h"
#include "game/game/characters_container.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/level_objects/borrowed_character.h"
#include "game/level_objects/portal_opener.h"

namespace game {
namespace {

float Now() { return engine::Time::time(); }

/// The first other living character of the level within `radius` of `at`, level order.
Character* NearestWithin(Character* self, engine::Vector3 at, float radius) {
  LevelManager* level = LevelManager::Instance;
  if (!level) return nullptr;
  // Asked every frame by each ambusher: one list kept for them all, filled afresh each time.
  static engine::LiveList<Character> characters;
  for (Character* c : engine::LiveList<Character>::Walk(characters, level->characters)) {
    if (c == self || !c->IsAlive()) continue;
    engine::Vector3 d = c->transform()->position() - at;
    // Distance is measured flat, so the depth of the hideout does not count against the radius.
    d.y = 0;
    if (d.magnitude() <= radius) return c;
  }
  return nullptr;
}

}  // namespace

// ---- the machine's actions ----

class AmbusherCheck : public FSMAction {
 public:
  AmbusherCheck(FSMState* s, Ambusher* a) : FSMAction(s), owner(a) {}
  // Peeks out: the character rises from the hiding spot to CheckHeight in one second, behind its
  // barrier, and can neither kill nor die meanwhile.
  void OnEnter() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    start = Now();
    found = false;
    victoryPlayed = false;
    c->SetCanKill(false);
    c->SetCanDie(false);
    if (c->protectionBarrier) c->protectionBarrier->SetActive(true);
    if (owner->portalOpener) owner->portalOpener->Open();
    c->Animator().SetTrigger("Jump");
    c->Animator().SetBool("Jumping", true);
    c->Animator().SetInteger("RandomValue", engine::Random::Range(0, 3));
    c->transform()->set_rotation(engine::Quaternion::Euler(0, -180, 0));
    engine::Vector3 spot = owner->HidingSpot()->position();
    // Placed before the tween is made, so that the rise starts from the hiding spot.
    c->SetPosition(spot);
    // The callback runs a second later, when the character may be gone, so it holds a Ref and
    // tests it instead of keeping the raw pointer.
    engine::Ref<Character> who(c);
    engine::Tweens::MoveY(c->transform(), owner->CheckHeight(), 1.0f)
        .SetEase(engine::Ease::InSine)
        .SetLink(c)
        .OnComplete([who] {
          if (Character* ch = who.Get()) {
            ch->Animator().SetBool("Jumping", false);
            ch->Animator().SetInteger("RandomValue", engine::Random::Range(0, 3));
            ch->Animator().SetTrigger("Victory");
          }
        });
    // Equal to the present heading, so the first update draws a new one at once.
    wanted = c->transform()->eulerAngles().y;
  }
  void OnUpdate() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    bool longEnough = Now() - start >= owner->checkMinTime;
    // `found` still holds the previous frame's answer, because the search comes further down.
    // Someone seen early does not cut the peek short: it lasts at least checkMinTime.
    if (longEnough && found) return GetOwner()->SendEvent(static_cast<int32_t>(Ambusher::State::Ambushing));
    // Nobody was near when the minimum time ran out: it celebrates once and keeps looking around.
    // This state has no upper time limit.
    if (longEnough && !victoryPlayed) {
      victoryPlayed = true;
      c->PlayVictory();
    }
    found = NearestWithin(c, c->transform()->position(), owner->checkRadius) != nullptr;
    // Looks around: a new heading once it faces the last one, 30 degrees a second.
    float yaw = c->transform()->eulerAngles().y;
    if (std::fabs(engine::Mathf::DeltaAngle(yaw, wanted)) < 0.01f) wanted = engine::Random::Range(0.0f, 360.0f);
    // A frame of 1/60 s turns half a degree, so a half turn takes 6 seconds. The step does not
    // overshoot the wanted heading, which lets the test above succeed.
    float next = engine::Mathf::MoveTowardsAngle(yaw, wanted, 30.0f * engine::Time::deltaTime());
    c->transform()->set_rotation(engine::Quaternion::Euler(0, next, 0));
  }
  void OnExit() override {
    if (Character* c = owner->GetCharacter(); c && c->protectionBarrier) c->protectionBarrier->SetActive(false);
  }

 private:
  Ambusher* owner;
  float start = 0, wanted = 0;
  bool found = false, victoryPlayed = false;
};

class AmbusherHide : public FSMAction {
 public:
  AmbusherHide(FSMState* s, Ambusher* a) : FSMAction(s), owner(a) {}
  // Drops back to the hiding spot in 0.4 s and lies in wait. `start` is taken on entry, so the
  // fall counts towards ambushMaxTime.
  void OnEnter() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    start = Now();
    landed = false;
    c->SetCanDie(false);
    c->SetCanKill(false);
    c->Animator().SetInteger("RandomValue", -1);
    c->Animator().SetTrigger("Jump");
    engine::Ref<Character> who(c);
    // The callback writes `landed` through `this`, an action owned by the ambusher. Testing this
    // Ref first makes sure that the action still exists.
    engine::Ref<Ambusher> self(owner);
    // The rise of the peek or the leap of the attack may still be running, and two tweens would
    // pull the height in different directions.
    engine::Tweens::Kill(c->transform());
    engine::Tweens::MoveY(c->transform(), owner->HidingSpot()->position().y, 0.4f)
        .SetEase(engine::Ease::InSine)
        .SetLink(c)
        .OnComplete([this, who, self] {
          Character* ch = who.Get();
          Ambusher* a = self.Get();
          if (!ch || !a) return;
          ch->Animator().SetBool("Jumping", false);
          // The tween moved only the height; this puts the character exactly on the spot in x and
          // z as well.
          ch->SetPosition(a->HidingSpot()->position());
          landed = true;
        });
    if (owner->portalOpener) {
      owner->portalOpener->Open();
      owner->portalOpener->Close(0.4f);
    }
  }
  void OnUpdate() override {
    Character* c = owner->GetCharacter();
    // Until it has landed it neither looks for a target nor times out.
    if (!c || !landed) return;
    if (Character* target = NearestWithin(c, c->transform()->position(), owner->ambushRadius)) {
      engine::Vector3 d = target->transform()->position() - c->transform()->position();
      d.y = 0;
      // A target directly overhead leaves no flat direction to look along, so the old heading
      // stays. The turn is made here because the attack state sets no heading of its own.
      if (d.sqrMagnitude() > 1e-6f) c->transform()->set_rotation(engine::Quaternion::LookRotation(d));
      return GetOwner()->SendEvent(static_cast<int32_t>(Ambusher::State::Attacking));
    }
    if (Now() - start >= owner->ambushMaxTime) GetOwner()->SendEvent(static_cast<int32_t>(Ambusher::State::Checking));
  }

 private:
  Ambusher* owner;
  float start = 0;
  bool landed = false;
};

class AmbusherAttack : public FSMAction {
 public:
  AmbusherAttack(FSMState* s, Ambusher* a) : FSMAction(s), owner(a) {}
  // Leaps to 1.5 above the ambusher's own height in 0.35 s and comes down in 0.2 s. It can kill
  // from the first moment but can be killed only after landing, 0.55 s in. The blow itself is left
  // to OnUpdate, which waits for attackDelayTime.
  void OnEnter() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    start = Now();
    attacked = false;
    c->SetCanDie(false);
    c->SetCanKill(true);
    c->Animator().SetBool("Jumping", true);
    c->Animator().SetInteger("RandomValue", engine::Random::Range(0, 3));
    float base = owner->transform()->position().y;
    engine::Ref<Character> who(c);
    // Stops a fall into hiding that might still be moving the same transform.
    engine::Tweens::Kill(c->transform());
    engine::Tweens::Sequence()
        .Append(engine::Tweens::MoveY(c->transform(), base + 1.5f, 0.35f).SetEase(engine::Ease::OutCirc))
        .Append(engine::Tweens::MoveY(c->transform(), base, 0.2f).SetEase(engine::Ease::InCirc))
        .AppendCallback([who] {
          if (Character* ch = who.Get()) {
            ch->Animator().SetBool("Jumping", false);
            ch->SetCanDie(true);
          }
        })
        .SetLink(c);
    if (owner->portalOpener) owner->portalOpener->OpenAndClose();
  }
  void OnUpdate() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    // Tested before the end of the state, so a slow frame that passes both times still strikes
    // before it leaves.
    if (!attacked && Now() - start >= owner->attackDelayTime) {
      attacked = true;
      c->Attack();
    }
    if (Now() - start >= owner->attackTime) GetOwner()->SendEvent(static_cast<int32_t>(Ambusher::State::Ambushing));
  }
  void OnExit() override {
    if (Character* c = owner->GetCharacter()) c->Animator().SetInteger("RandomValue", -1);
  }

 private:
  Ambusher* owner;
  float start = 0;
  bool attacked = false;
};

/// The ambusher's part of play: its machine runs while the game is in play, and it hides
/// when play ends.
class AmbusherPlay : public FSMAction {
 public:
  AmbusherPlay(FSMState* s, Ambusher* a) : FSMAction(s), owner(a) {}
  // Runs when the game enters play, and is also called directly by SetUp when play is already
  // under way.
  void OnEnter() override {
    Character* c = owner->GetCharacter();
    if (!c || !owner->machine) return;
    if (Weapon* w = c->GetWeapon())
      w->OnUpdate();
    else
      engine::Log::Error("Ambusher " + owner->gameObject()->name + ": its character has no weapon to strike with");
    // Each start of play opens with a peek, whatever state the machine was left in.
    owner->machine->Begin(static_cast<int32_t>(Ambusher::State::Checking));
  }
  void OnUpdate() override {
    Character* c = owner->GetCharacter();
    // A dead character's machine stands still, so no state moves it or makes it attack.
    if (c && c->IsAlive() && owner->machine) owner->machine->Tick();
  }
  void OnExit() override {
    // Begin names the state directly and so works from any of the three; an event would not do
    // from Ambushing, which has no transition to itself.
    if (owner->machine && owner->GetCharacter()) owner->machine->Begin(static_cast<int32_t>(Ambusher::State::Ambushing));
  }

 private:
  Ambusher* owner;
};

// ---- the component ----

Ambusher::Ambusher() = default;
// Defined after the action classes, because destroying the unique_ptr members needs their complete
// types.
Ambusher::~Ambusher() = default;

int32_t Ambusher::CurrentState() const { return machine ? machine->GetCurrentState() : FSM::NO_STATE; }

float Ambusher::CheckHeight() const {
  // Without a peek height it rises to stand on the floor its hideout is set in.
  return checkPosition ? checkPosition->position().y : transform()->position().y;
}

// Borrows and renews the character, while its role and weapon wait for SetUp. If the pool gives
// none, `character` stays empty and Update returns at once on every frame.
void Ambusher::Start() {
  GameManager* gm = GameManager::Instance;
  Character* c = gm && gm->CharacterPool() ? gm->CharacterPool()->GetCharacter(false) : nullptr;
  if (!c) {
    engine::Log::Error("Ambusher " + gameObject()->name + ": no character to borrow from the pool");
    return;
  }
  character = engine::Ref<Character>(c);
  c->gameObject()->name = "Ambusher " + gameObject()->name;
  c->gameObject()->SetActive(true);
  c->Renew(true);
}

void Ambusher::Update() {
  if (setUp || !character) return;
  if (GameManager::Instance && GameManager::Instance->IsLevelLoading()) return;
  SetUp();
}

void Ambusher::SetUp() {
  Character* c = character.Get();
  // Marked at the outset, so that a return further down is not followed by another attempt on the
  // next frame.
  setUp = true;
  // Armed like any character of its role: the model in the hand first, then the role's
  // weapon logic. A human carries nothing to strike with, so the draw leaves it out.
  Role role = ARMED_ROLES[engine::Random::Range(0, 4)];
  if (c->skinChanger) c->skinChanger->ChangeWeapon(role);
  c->SetRole(role);
  c->BeginReTransform();
  c->transform()->SetParent(HidingSpot(), true);
  if (c->skinChanger) c->skinChanger->Init(false);
  c->SetPosition(HidingSpot()->position());
  c->SetCanDie(false);
  c->Animator().SetBool("IsTauntAfterAttack", true);

  machine = std::make_unique<FSM>("ambusher");
  FSMState* checking = machine->AddState(static_cast<int32_t>(State::Checking));
  FSMState* ambushing = machine->AddState(static_cast<int32_t>(State::Ambushing));
  FSMState* attacking = machine->AddState(static_cast<int32_t>(State::Attacking));
  // An event is the number of the state wanted, so these literals must agree with the values of
  // Ambusher::State. Checking has no way straight to Attacking: the character hides first and
  // strikes from there.
  checking->AddTransition(1, ambushing);
  ambushing->AddTransition(0, checking);
  ambushing->AddTransition(2, attacking);
  attacking->AddTransition(1, ambushing);
  checkAction = std::make_unique<AmbusherCheck>(checking, this);
  ambushAction = std::make_unique<AmbusherHide>(ambushing, this);
  attackAction = std::make_unique<AmbusherAttack>(attacking, this);
  // The states are given raw pointers while the unique_ptr members keep ownership, so an action
  // must live as long as its state can run it.
  checking->AddAction(checkAction.get());
  ambushing->AddAction(ambushAction.get());
  attacking->AddAction(attackAction.get());

  FSMState* inGame = InGameState();
  if (!inGame) return;
  ambusherAction = std::make_unique<AmbusherPlay>(inGame, this);
  inGame->AddAction(ambusherAction.get());
  // Remembered so that Detach takes the action off the very state it was added to.
  attachedTo = inGame;
  // Play may be running already (a level restarted in play): join it.
  if (InPlay()) ambusherAction->OnEnter();
}

// The in-play state holds a raw pointer to the action, so the action is removed there before it is
// freed. If nothing was attached, this only clears empty members.
void Ambusher::Detach() {
  if (attachedTo && ambusherAction) attachedTo->RemoveAction(ambusherAction.get());
  attachedTo = nullptr;
  ambusherAction.reset();
}

void Ambusher::OnDestroy() {
  engine::Runtime* rt = engine::Runtime::Current();
  // At shutdown the game's states and the pool may already be gone, so neither is touched.
  if (rt && rt->isQuitting()) return;
  Detach();
  // Comes after Detach, so the play action can no longer drive a character that has been handed
  // back.
  ReturnBorrowedCharacter(character);
}

}  // namespace game
