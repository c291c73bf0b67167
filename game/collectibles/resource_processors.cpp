/*
 * Turns a collected resource into its effect on the collector's character. The factory picks a
 * processor by kind and the constructor applies the effect at once; it ends through a timer, a
 * game event or Clear. Processors that shield the holder's life take a hold on the collector and
 * remember it in `holdsProtection`, so each hold is released once. Timers run on another object
 * but point back at the processor, which is why the destructors stop them.
 */
#include "game/collectibles/resource_processors.h"

#include "game/level_objects/stealth_box.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/characters/collector.h"
#include "game/characters/mover_fsm.h"
#include "game/characters/skin_changer.h"
#include "game/game/game_manager.h"
#include "game/services/analytics.h"
#include "game/player_data/profile.h"

namespace game {

// ---- base ----

CollectibleResourceProcessor::CollectibleResourceProcessor(const CollectibleResource& r, Collector* c)
    : collector(c), resource(r), timeCollected(engine::Time::time()) {}

std::optional<CollectibleResource> CollectibleResourceProcessor::GetResource() const {
  if (IsAvailable()) return resource;
  return std::nullopt;
}

// The end is inclusive and counted in game time: 5 seconds collected at 12 are available up to and
// including 17. A duration of 0 lasts only while the clock still shows the time of collection.
bool CollectibleResourceProcessor::IsAvailable() const {
  if (resource.effectiveTime < 0) return true;
  return engine::Time::time() - timeCollected <= resource.effectiveTime;
}

Character* CollectibleResourceProcessor::Holder() const { return collector ? collector->GetCharacter() : nullptr; }

// Null when neither can run a routine; the callers then start no timed end, and the effect stays
// until something else ends it.
engine::Behaviour* CollectibleResourceProcessor::TimerHost(Character* holder) {
  // The game manager's object keeps running while the holder's object is switched off.
  if (GameManager::Instance && GameManager::Instance->isActiveAndEnabled()) return GameManager::Instance;
  if (holder && holder->isActiveAndEnabled()) return holder;
  return nullptr;
}

// ---- gold and keys ----

PlayerResourceProcessor::PlayerResourceProcessor(const CollectibleResource& r, Collector* c)
    : CollectibleResourceProcessor(r, c) {
  // Paid once, during construction, and only to the player's profile; for other holders the
  // processor just keeps the resource. The amount is rounded below: 2.5 pays 2 and 3.5 pays 4.
  Character* holder = Holder();
  if (!holder || !holder->IsPlayer()) return;
  GameManager* gm = GameManager::Instance;
  Profile* profile = gm ? gm->GetProfile() : nullptr;
  if (!profile) return;
  // Nearest integer, halves to even (the default rounding mode).
  int n = static_cast<int>(std::nearbyint(r.amount));
  if (r.collectibleType == CollectibleType::Key) {
    profile->AddKey(n);
    gm->OnKeyCollected();
    Analytics::LogLevelCollectKeyTheFirst(gm->GetDataLevel().level);
    Analytics::LogLevelCollectKeyTheSecond(gm->GetDataLevel().level);
  } else if (r.collectibleType == CollectibleType::Gold) {
    profile->AddGold(n);
  }
}

// ---- invisibility ----

std::shared_ptr<engine::Material> InvisibleResourceProcessor::InvisibleMaterial() {
  // Created on first use and shared by every invisible player mesh, so changing it changes them
  // all.
  static std::shared_ptr<engine::Material> m =
      engine::Material::Create("Transparent", engine::Color(0.6f, 0.8f, 1.0f, 0.3f));
  return m;
}

InvisibleResourceProcessor::InvisibleResourceProcessor(const CollectibleResource& r, Collector* c)
    : CollectibleResourceProcessor(r, c) {
  Character* holder = Holder();
  if (!holder) return;
  // This processor is still under construction and cannot be in the stack, so the back entry is
  // the one before it.
  Collector::Stack& stack = c->GetProcessors(r);
  if (!stack.empty()) {
    // Only the newest processor restores the look, from the look recorded by the first.
    auto* newest = dynamic_cast<InvisibleResourceProcessor*>(stack.back().get());
    // The list is shared, not recorded again: the meshes may already wear the see-through
    // material, which would then be stored as the original look.
    if (newest) OriginalMaterials = newest->OriginalMaterials;
    // Earlier processors still release their protection on time but leave the look alone. With 5
    // seconds taken at 0 and again at 3, the first lets go at 5 with the holder still hidden, and
    // the second restores the look at 8.
    for (auto& p : stack)
      if (auto* inv = dynamic_cast<InvisibleResourceProcessor*>(p.get())) inv->CanTurnVisible = false;
  }
  if (!OriginalMaterials) {
    OriginalMaterials = std::make_shared<Materials>();
    for (engine::Renderer* rend : holder->gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
      RecordedRenderer rec{engine::Ref<engine::Renderer>(rend), {}};
      // Only mesh renderers can have their materials swapped; the others are switched off and on,
      // and need no record.
      if (auto* mr = dynamic_cast<engine::MeshRenderer*>(rend)) rec.materials = mr->sharedMaterials();
      OriginalMaterials->push_back(std::move(rec));
    }
  }
  TurnInvisible();
  if (engine::Behaviour* host = TimerHost(holder)) {
    delayHost = engine::Ref<engine::Behaviour>(host);
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps
    // copies of its parameters while captures would die with the lambda object.
    auto wait = [](InvisibleResourceProcessor* self, float seconds) -> engine::Routine {
      co_await engine::WaitForSeconds{seconds};
      // Cleared before the look returns, so a later StopDelay does not try to stop a routine that
      // has already run out.
      self->pendingVisibleDelay = {};
      self->TurnVisible();
    };
    // A negative duration lasts for ever: no end step.
    if (r.effectiveTime >= 0) pendingVisibleDelay = host->StartRoutine(wait(this, r.effectiveTime));
  }
}

// Only the timer is stopped here; restoring the look and releasing the hold is left to Clear or
// the timed end.
InvisibleResourceProcessor::~InvisibleResourceProcessor() { StopDelay(); }

// `from` lets a newly taken weapon be hidden without touching the entries before it. The player's
// meshes turn see-through so the player can still be seen on screen; everything else is switched
// off.
void InvisibleResourceProcessor::HideRenderers(size_t from) {
  Character* holder = Holder();
  bool player = holder && holder->IsPlayer();
  for (size_t i = from; i < OriginalMaterials->size(); ++i) {
    RecordedRenderer& rec = (*OriginalMaterials)[i];
    engine::Renderer* rend = rec.renderer.Get();
    if (!rend) continue;
    auto* mr = dynamic_cast<engine::MeshRenderer*>(rend);
    if (player && mr)
      mr->set_sharedMaterials({InvisibleMaterial()});
    else
      rend->set_enabled(false);
  }
}

void InvisibleResourceProcessor::TurnInvisible() {
  if (!isVisible) return;
  isVisible = false;
  Character* holder = Holder();
  if (holder && holder->skinChanger)
    weaponSub = holder->skinChanger->WeaponChanged.Subscribe(
        [this](SkinChanger*, engine::GameObject* model) { OnWeaponChanged(model); });
  HideRenderers(0);
  CanTurnVisible = true;
  if (!holdsProtection) {
    holdsProtection = true;
    collector->HoldProtection();
  }
}

void InvisibleResourceProcessor::TurnVisible() {
  if (isVisible) return;
  isVisible = true;
  // Each processor releases its own hold on the character's life; the look belongs to the newest.
  if (holdsProtection) {
    holdsProtection = false;
    collector->ReleaseProtection();
  }
  // A processor replaced by a newer one stops here, having released only its own hold.
  if (!CanTurnVisible) return;
  weaponSub.Reset();
  Character* holder = Holder();
  bool player = holder && holder->IsPlayer();
  for (auto& rec : *OriginalMaterials) {
    engine::Renderer* rend = rec.renderer.Get();
    if (!rend) continue;
    auto* mr = dynamic_cast<engine::MeshRenderer*>(rend);
    // Has to mirror the test in HideRenderers: swapped meshes get their recorded materials back,
    // the rest are switched on.
    if (player && mr)
      mr->set_sharedMaterials(rec.materials);
    else
      rend->set_enabled(true);
  }
  CanTurnVisible = false;
}

void InvisibleResourceProcessor::OnWeaponChanged(engine::GameObject* model) {
  // A weapon model taken up while invisible is hidden too, and shown again with the rest.
  if (isVisible || !CanTurnVisible || !model) return;
  // Taken before the new entries are added: with 4 recorded and a weapon of 2 renderers, only
  // entries 4 and 5 are hidden.
  size_t from = OriginalMaterials->size();
  for (engine::Renderer* rend : model->GetComponentsInChildren<engine::Renderer>(true)) {
    RecordedRenderer rec{engine::Ref<engine::Renderer>(rend), {}};
    if (auto* mr = dynamic_cast<engine::MeshRenderer*>(rend)) rec.materials = mr->sharedMaterials();
    OriginalMaterials->push_back(std::move(rec));
  }
  HideRenderers(from);
}

void InvisibleResourceProcessor::StopDelay() {
  if (pendingVisibleDelay) {
    // The host may be gone by now; then there is nothing to stop and the handle is just cleared.
    if (engine::Behaviour* host = delayHost.Get()) host->StopRoutine(pendingVisibleDelay);
    pendingVisibleDelay = {};
  }
}

void InvisibleResourceProcessor::Clear() {
  TurnVisible();
  StopDelay();
}

// ---- shield ----

ShieldProcessor::ShieldProcessor(const CollectibleResource& r, Collector* c) : CollectibleResourceProcessor(r, c) {
  Character* holder = Holder();
  if (!holder) return;
  if (holder->protectionBarrier) holder->protectionBarrier->SetActive(true);
  holdsProtection = true;
  c->HoldProtection();
  // Real time: the shield runs out while the game is paused too.
  if (r.effectiveTime >= 0) delayedCall = engine::Tweens::DelayedCall(r.effectiveTime, [this] { End(); }, true);
}

ShieldProcessor::~ShieldProcessor() {
  // The delayed call captures `this`, so it must not outlive the processor.
  if (delayedCall) delayedCall->Kill();
}

// Runs as the delayed call, which is why the handle is dropped first: the call is already being
// carried out.
void ShieldProcessor::End() {
  delayedCall.reset();
  Character* holder = Holder();
  if (holder && holder->protectionBarrier) holder->protectionBarrier->SetActive(false);
  if (holdsProtection) {
    holdsProtection = false;
    collector->ReleaseProtection();
  }
}

void ShieldProcessor::Clear() {
  // The end step is cancelled, not run; a replacing shield schedules its own. The hold on the
  // character's life goes with this effect, or a cleared shield would keep it undying for ever.
  if (delayedCall) delayedCall->Kill();
  delayedCall.reset();
  if (holdsProtection) {
    holdsProtection = false;
    collector->ReleaseProtection();
  }
}

// ---- stealth ----

StealthResourseProcessor::StealthResourseProcessor(const CollectibleResource& r, Collector* c)
    : CollectibleResourceProcessor(r, c) {
  Character* holder = Holder();
  if (!holder) return;
  // A second pick-up while stealth runs only counts in the stack.
  if (c->GetResource(CollectibleType::Stealth) > 0) return;
  availableUseTime = r.amount;
  isInStealthMode = false;
  // For this kind the amount is seconds of use, so it becomes the duration here: an amount of 8
  // gives a detection effect of 8 seconds, stacked once at most.
  invisibleResource = CollectibleResource(CollectibleType::ReduceDetectRange, 10001.0f, r.amount, 1);
  equipped = true;
  // Without a box template the holder still hides, only unseen.
  stealthBox = engine::Ref<StealthBox>(StealthBox::Equip(holder));
  SubscribeMover();
  // The event is raised for all characters, so the holder is checked. The mover is looked up
  // afresh, since a new role may bring another one.
  roleSub = Character::OnRoleChanged.Subscribe([this](Character* who, Role) {
    if (who == Holder()) SubscribeMover();
  });
  dieSub = Character::OnDie.Subscribe([this](Character* who, Character*) {
    if (who == Holder()) Unequip();
  });
  renewSub = holder->OnRenew.Subscribe([this](Character*) {
    // Copied first because Unequip resets `renewSub`, the subscription this handler runs from;
    // after that nothing is read through the capture.
    Collector* col = collector;
    Unequip();
    col->RemoveResource(CollectibleType::Stealth);  // may destroy this processor: nothing after
  });
  if (GameManager::Instance)
    levelEndSub = GameManager::Instance->OnLevelEnd.Subscribe([this](LevelResult) { Unequip(); });
  if (engine::Behaviour* host = TimerHost(holder)) {
    waitHost = engine::Ref<engine::Behaviour>(host);
    auto wait = [](StealthResourseProcessor* self) -> engine::Routine {
      co_await engine::WaitWhile{[self] { return self->IsAvailable(); }};
      // Cleared first, or Unequip would stop the very routine it is being called from.
      self->expiryWait = {};
      self->Unequip();
    };
    expiryWait = host->StartRoutine(wait(this));
  }
}

StealthResourseProcessor::~StealthResourseProcessor() {
  if (expiryWait)
    if (engine::Behaviour* host = waitHost.Get()) host->StopRoutine(expiryWait);
}

// Old subscriptions go before the new mover is checked, so a holder without a mover is left with
// none.
void StealthResourseProcessor::SubscribeMover() {
  Character* holder = Holder();
  IMovable* mover = holder ? holder->Mover() : nullptr;
  standSub.Reset();
  moveSub.Reset();
  if (!mover) return;
  standSub = mover->OnStandingStill.Subscribe([this](Character*) { EnterStealthMode(); });
  moveSub = mover->OnMoving.Subscribe([this](Character*) { LeaveStealthMode(); });
}

// Runs when the holder stands still. The mode flag is set first, so repeated events add neither a
// second hold nor a second detection effect.
void StealthResourseProcessor::EnterStealthMode() {
  if (!IsAvailable() || isInStealthMode) return;
  isInStealthMode = true;
  if (!holdsProtection) {
    holdsProtection = true;
    collector->HoldProtection();
  }
  collector->AddResource(invisibleResource);
  if (StealthBox* box = stealthBox.Get()) box->EnterStealthMode();
}

// Undoes EnterStealthMode, passing the same stored resource to the removal that was added. It does
// not ask IsAvailable, so stealth can be left after the time is up.
void StealthResourseProcessor::LeaveStealthMode() {
  if (!isInStealthMode) return;
  isInStealthMode = false;
  if (holdsProtection) {
    holdsProtection = false;
    collector->ReleaseProtection();
  }
  collector->RemoveResource(invisibleResource);
  if (StealthBox* box = stealthBox.Get()) box->DisableStealthMode();
}

void StealthResourseProcessor::Unequip() {
  if (!equipped) return;
  // Expiry, death, renewal and level end all lead here; clearing the flag first lets just the
  // first of them do the work, even if one sets off another.
  equipped = false;
  // Has to precede the despawn, because leaving the mode still speaks to the box.
  LeaveStealthMode();
  if (StealthBox* box = stealthBox.Get()) box->Despawn();
  stealthBox = {};
  if (expiryWait) {
    if (engine::Behaviour* host = waitHost.Get()) host->StopRoutine(expiryWait);
    expiryWait = {};
  }
  standSub.Reset();
  moveSub.Reset();
  roleSub.Reset();
  dieSub.Reset();
  renewSub.Reset();
  levelEndSub.Reset();
}

// ---- factory ----

std::unique_ptr<CollectibleResourceProcessor> CollectibleResourceProcessorFactory::GetProcessor(
    const CollectibleResource& resource, Collector* collector) {
  // Kinds without a case, such as the detection effect stealth adds, get the base class, which
  // keeps the resource and its time and acts on nothing itself.
  switch (resource.collectibleType) {
    case CollectibleType::Gold:
    case CollectibleType::Key: return std::make_unique<PlayerResourceProcessor>(resource, collector);
    case CollectibleType::Invisible: return std::make_unique<InvisibleResourceProcessor>(resource, collector);
    case CollectibleType::Stealth: return std::make_unique<StealthResourseProcessor>(resource, collector);
    case CollectibleType::Shield: return std::make_unique<ShieldProcessor>(resource, collector);
    default: return std::make_unique<CollectibleResourceProcessor>(resource, collector);
  }
}

}  // namespace game
