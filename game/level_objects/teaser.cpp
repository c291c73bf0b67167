/*
 * Keeps a borrowed character in a hiding spot and lets it jump out to taunt, when it can be killed
 * for gold and a ring of collectibles. Start borrows the character, and Update waits for the level
 * to load before SetUp builds a machine with a sleeping and a taunting state. That machine is
 * ticked by an action added to the game's own in-game state, so it stands still outside play and
 * after the character's death. OnDestroy detaches the action and hands the character back.
 */
#include "game/level_objects/teaser.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/collectibles/collectible.h"
#include "game/collectibles/collectible_parameter.h"
#include "game/foundation/fsm_action.h"
#include "game/foundation/fsm_state.h"
#include "game/level_objects/borrowed_character.h"
#include "game/foundation/vector_ulti.h"
#include "game/game/characters_container.h"
#include "game/game/collectible_container.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/level_nav.h"
#include "game/level_objects/portal_opener.h"
#include "game/player_data/profile.h"

namespace game {
namespace {
float Now() { return engine::Time::time(); }
}  // namespace

// Waits timeSleep seconds, then rolls against chanceToShowUp; a miss starts the wait again. At a
// chance of 0.5 the character sleeps through two waits on average.
class TeaserSleep : public FSMAction {
 public:
  TeaserSleep(FSMState* s, Teaser* t) : FSMAction(s), owner(t) {}
  void OnEnter() override {
    start = Now();
    if (Character* c = owner->GetCharacter()) c->SetCanDie(false);
  }
  void OnUpdate() override {
    if (Now() - start <= owner->timeSleep) return;
    // The state's number doubles as the event, so it must stay equal to the 0 that SetUp wires
    // from sleeping to taunt.
    if (engine::Random::value() < owner->chanceToShowUp)
      GetOwner()->SendEvent(static_cast<int32_t>(Teaser::State::Sleeping));  // event 0: out to taunt
    else
      start = Now();
  }

 private:
  Teaser* owner;
  float start = 0;
};

// Jumps out, taunts, jumps back and then sends the event that leads to sleep. The character can be
// killed from the start of the outward jump until the return jump begins.
class TeaserTaunt : public FSMAction {
 public:
  static constexpr int JumpDuration = 1;
  TeaserTaunt(FSMState* s, Teaser* t) : FSMAction(s), owner(t) {}
  void OnEnter() override {
    Character* c = owner->GetCharacter();
    if (!c) return;
    hides = 0;
    start = Now();
    engine::Transform* body = Body(c);
    engine::Tweens::Kill(body);
    c->Animator().SetInteger("RandomValue", -1);
    c->Animator().SetTrigger("Jump");
    c->SetCanDie(true);
    // The landing height is the teaser object's own, while the body comes from the hiding spot.
    // Only y is tweened.
    const float base = owner->transform()->position().y;
    engine::Ref<Character> who(c);
    running = true;
    engine::Tweens::Sequence()
        .Append(engine::Tweens::MoveY(body, base + 1.5f, 0.35f).SetEase(engine::Ease::OutCirc))
        .Append(engine::Tweens::MoveY(body, base, 0.2f).SetEase(engine::Ease::InCirc))
        .AppendCallback([this, who] {
          // The outward jump ends after 0.35 + 0.2 = 0.55 s. Until then this flag keeps GoBack
          // from starting a second sequence on the same body.
          running = false;
          if (Character* ch = who.Get()) {
            ch->Animator().SetBool("Jumping", false);
            ch->Animator().SetInteger("TauntOption", engine::Random::Range(0, 2));
            ch->Animator().SetTrigger("Taunt");
          }
        })
        .SetLink(c);
    if (owner->portalOpener) owner->portalOpener->OpenAndClose();
  }
  void OnUpdate() override {
    float t = Now() - start;
    if (t < JumpDuration) return;
    // Called on every frame from here on, but hides limits it to one jump per visit. With
    // timeStayOnGround at 3, the return starts at 3 s and lands at about 3.7 (0.3 + 0.4), and the
    // event follows at 3.8, once the body is down.
    if (t >= owner->timeStayOnGround) GoBack();
    if (t >= owner->timeStayOnGround + 0.8f) GetOwner()->SendEvent(1);
  }

 private:
  engine::Transform* Body(Character* c) const {
    return c->transform();
  }
  void GoBack() {
    Character* c = owner->GetCharacter();
    if (!c || running || hides > 0) return;
    ++hides;
    c->Animator().SetInteger("RandomValue", -1);
    c->Animator().SetTrigger("Jump");
    c->SetCanDie(false);
    engine::Transform* body = Body(c);
    const float y = body->position().y;
    engine::Ref<Character> who(c);
    engine::Ref<Teaser> self(owner);
    running = true;
    engine::Tweens::Sequence()
        .Append(engine::Tweens::MoveY(body, y + 1.2f, 0.3f).SetEase(engine::Ease::OutSine))
        .Append(engine::Tweens::MoveY(body, owner->HidingSpot()->position().y, 0.4f).SetEase(engine::Ease::InSine))
        .AppendCallback([this, who, self] {
          running = false;
          Character* ch = who.Get();
          Teaser* tz = self.Get();
          if (!ch || !tz) return;
          ch->Animator().SetBool("Jumping", false);
          // The tweens moved only the height; this also puts x and z on the spot, wherever it is
          // by now.
          ch->SetPosition(tz->HidingSpot()->position());
        })
        .SetLink(c);
    // With an openTime of 0.5, the doors start opening at 0.2 s, are open at 0.7 as the body
    // lands, and get the close request at 0.8.
    if (owner->portalOpener) {
      owner->portalOpener->Open(0.2f);
      owner->portalOpener->Close(owner->portalOpener->OpenTime() + 0.3f);
    }
  }

  Teaser* owner;
  float start = 0;
  int hides = 0;
  bool running = false;
};

/// The teaser's part of play: its machine runs while the game is in play.
class TeaserPlay : public FSMAction {
 public:
  TeaserPlay(FSMState* s, Teaser* t) : FSMAction(s), owner(t) {}
  void OnEnter() override {
    if (!owner->machine) return;
    // Each entry into play rolls afresh, so the character may begin by taunting instead of
    // sleeping.
    bool out = engine::Random::value() < owner->chanceToShowUp;
    owner->machine->Begin(static_cast<int32_t>(out ? Teaser::State::Taunt : Teaser::State::Sleeping));
  }
  void OnUpdate() override {
    Character* c = owner->GetCharacter();
    if (!c || !c->IsAlive() || !owner->machine) return;
    owner->machine->Tick();
    // Repeated after each tick, so a change made elsewhere does not last beyond the next frame in
    // play.
    c->SetCanKill(false);
  }

 private:
  Teaser* owner;
};

Teaser::Teaser() = default;
Teaser::~Teaser() = default;

int32_t Teaser::CurrentState() const { return machine ? machine->GetCurrentState() : FSM::NO_STATE; }

void Teaser::Start() {
  GameManager* gm = GameManager::Instance;
  Character* c = gm && gm->CharacterPool() ? gm->CharacterPool()->GetCharacter(false) : nullptr;
  if (!c) {
    engine::Log::Error("Teaser " + gameObject()->name + ": no character to borrow from the pool");
    // Without a character, Update keeps returning early and SetUp does not run.
    return;
  }
  character = engine::Ref<Character>(c);
  c->gameObject()->name = "Teaser " + gameObject()->name;
  c->Renew(true);
  c->gameObject()->SetActive(true);
  // The event is shared by all characters, so OnCharacterDie has to pick out its own.
  dieSub = Character::OnDie.Subscribe([this](Character* who, Character*) { OnCharacterDie(who); });
}

void Teaser::Update() {
  if (setUp || !character) return;
  if (GameManager::Instance && GameManager::Instance->IsLevelLoading()) return;
  SetUp();
}

void Teaser::SetUp() {
  // Set before the work, so a SetUp that stops early for want of an in-game state is not tried
  // again.
  setUp = true;
  Character* c = character.Get();
  // The model in its hand is one of its own role's: a hunter holding a sword would find no
  // bow on its attack frame.
  if (c->skinChanger) c->skinChanger->ChangeWeapon(c->GetRole());
  c->BeginReTransform();
  c->transform()->SetParent(HidingSpot(), true);
  c->transform()->set_rotation(engine::Quaternion::Euler(0, 180, 0));
  if (c->skinChanger) c->skinChanger->Init(false);
  c->SetPosition(HidingSpot()->position());
  c->SetCanDie(false);

  machine = std::make_unique<FSM>("Teaser");
  FSMState* taunt = machine->AddState(static_cast<int32_t>(State::Taunt));
  FSMState* sleeping = machine->AddState(static_cast<int32_t>(State::Sleeping));
  // These event numbers must match what the actions send: 0 from TeaserSleep, 1 from TeaserTaunt.
  sleeping->AddTransition(0, taunt);
  taunt->AddTransition(1, sleeping);
  sleepAction = std::make_unique<TeaserSleep>(sleeping, this);
  tauntAction = std::make_unique<TeaserTaunt>(taunt, this);
  sleeping->AddAction(sleepAction.get());
  taunt->AddAction(tauntAction.get());

  FSMState* inGame = InGameState();
  if (!inGame) return;
  teaserAction = std::make_unique<TeaserPlay>(inGame, this);
  inGame->AddAction(teaserAction.get());
  attachedTo = inGame;
  // If the game is already in play, the state's own entry has passed, so the action is entered by
  // hand; otherwise the machine would be ticked without having begun.
  if (InPlay()) teaserAction->OnEnter();
}

void Teaser::OnCharacterDie(Character* c) {
  if (!c || c != character.Get()) return;
  if (coinFX) coinFX->SetActive(true);
  GameManager* gm = GameManager::Instance;
  if (gm && gm->GetProfile() && coinAmount > 0) gm->GetProfile()->AddGold(coinAmount, "teaser");
  Scatter();
}

// Spreads the drops evenly around the body from a random first angle. Four drops starting at 30
// degrees go to 30, 120, 210 and 300. The angle advances even when no navigable point is found, so
// a failed drop leaves a gap and the others keep their places.
void Teaser::Scatter() {
  if (collectibleParameters.empty()) return;
  const engine::Vector3 p = character ? character->transform()->position() : transform()->position();
  float a = engine::Random::Range(0.0f, 360.0f);
  const float step = 360.0f / static_cast<float>(collectibleParameters.size());
  for (const CollectibleParameter* q : collectibleParameters) {
    engine::Vector3 found;
    if (LevelNav::SamplePosition(p + VectorUlti::GetVectorFromAngle(a) * SCATTER_RADIUS, 15.0f, found)) Place(q, found);
    a += step;
  }
}

void Teaser::Place(const CollectibleParameter* q, engine::Vector3 to) {
  GameManager* gm = GameManager::Instance;
  LevelManager* level = LevelManager::Instance;
  if (!q || !gm || gm->IsLevelLoading() || !gm->CollectiblePool()) return;
  // The grant is requested last in the chain, so it is not taken when the key is already collected
  // or there is no level.
  if (q->IsKeyCollectible()) {
    // One key a level, whoever drops it: through the level's grant like every other key.
    if (gm->GetDataLevel().isKeyCollected || !level || !level->RequestKeySpawn()) return;
  }
  Collectible* c = gm->CollectiblePool()->GetCollectible(q, true);
  if (!c) {
    // Gives the grant back when the pool has no key to offer, so a later drop can still ask for
    // it.
    if (q->IsKeyCollectible() && level) level->CancelKeySpawn();
    return;
  }
  engine::Transform* t = c->transform();
  t->set_position(character ? character->transform()->position() : transform()->position());
  c->Respawn();
  c->isAlive = false;  // not to be taken in mid-air
  // A weak reference, since the collectible may be gone before the one-second jump ends.
  engine::Ref<Collectible> drop(c);
  engine::Tweens::Jump(t, to, 10.0f, 1, 1.0f).SetEase(engine::Ease::InQuad).SetLink(c->gameObject()).OnComplete([drop] {
    if (Collectible* d = drop.Get()) d->isAlive = true;
  });
  if (level) level->collectibles.emplace_back(c);
}

void Teaser::OnDestroy() {
  dieSub.Reset();
  engine::Runtime* rt = engine::Runtime::Current();
  if (rt && rt->isQuitting()) return;
  // The in-game state holds a plain pointer to this action, so it must be removed there before the
  // action is freed.
  if (attachedTo && teaserAction) attachedTo->RemoveAction(teaserAction.get());
  attachedTo = nullptr;
  teaserAction.reset();
  ReturnBorrowedCharacter(character);
}

}  // namespace game
