/*
 * Holds the life cycle of one character, from renewal through roles, attacks and death to its
 * return as a zombie or a revived player. DoRoleAction is the tick: it runs the mover, then the
 * collector and the weapon. The flags canMove, canKill, canDie and isAlive gate nearly every
 * action, and they are changed mostly through setters that also keep the agent, animator and view
 * mesh in step. SetRole rebuilds whatever depends on the role and sets canKill by its own rule, so
 * callers that want another value must set it afterwards. The last function is a cached component
 * lookup for sweeps.
 */
#include "game/characters/character.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"
#include "game/characters/animator_controllers.h"
#include "game/characters/mover_fsm.h"
#include "game/foundation/constants.h"
#include "game/foundation/yielders.h"
#include "game/game/game_manager.h"
#include "game/game/level_difficulty.h"
#include "game/game/level_manager.h"
#include "game/game/role_data.h"
#include "game/game/template_storage.h"
#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_manager.h"

namespace game {

engine::Event<Character*, Role> Character::OnRoleChanged;
engine::Event<Character*, Character*> Character::OnDie;
engine::Event<Character*, Character*> Character::OnKill;

namespace {
constexpr int ZOMBIE_LAYER = 13;
void StopFootStep() {
  if (SoundManager* sm = SoundManager::Instance()) sm->StopFootStep();
}
engine::Vector3 RandomInUnitDisc() {
  // Rejection keeps the draw uniform over the disc.
  for (;;) {
    float x = engine::Random::Range(-1.0f, 1.0f), y = engine::Random::Range(-1.0f, 1.0f);
    if (x * x + y * y <= 1.0f) return {x, 0.0f, y};
  }
}
}  // namespace

Character::Character() : collector(std::make_unique<Collector>(this)) {}
Character::~Character() = default;

void Character::Awake() {
  if (!characterController) characterController = GetComponent<engine::CharacterController>();
  if (!skinChanger) skinChanger = GetComponentInChildren<SkinChanger>(true);
  if (!ragdollController) ragdollController = GetComponentInChildren<RagdollController>(true);
  if (!perspectiveCamera) perspectiveCamera = GetComponentInChildren<PerspectiveCamera>(true);
  if (!aliveAnimator.target) aliveAnimator.target = GetComponentInChildren<engine::Animator>(true);
}

void Character::OnEnable() {
  // The flag keeps repeated enabling from subscribing twice. Without a game manager it stays
  // false, so the next enable tries again.
  if (!subscribedLevelEnd && GameManager::Instance) {
    subscribedLevelEnd = true;
    levelEndSub = GameManager::Instance->OnLevelEnd.Subscribe([this](LevelResult r) { OnLevelEnd(r); });
  }
  engine::NavMeshAgent* agent = ExistingNavMeshAgent();
  if (agent && !agent->isOnNavMesh()) {
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(transform()->position(), hit, 100.0f, engine::NavMesh::AllAreas))
      agent->Warp(hit.position);
    agent->set_enabled(true);
  }
}

void Character::OnDisable() {
  // Clearing the pointer lets a later InitPet create a new pet instead of using the destroyed one.
  if (petController) {
    engine::Object::Destroy(petController->gameObject());
    petController = nullptr;
  }
  if (engine::NavMeshAgent* agent = ExistingNavMeshAgent()) agent->set_enabled(false);
}

void Character::OnDestroy() { levelEndSub.Reset(); }

void Character::OnLevelEnd(LevelResult) {
  if (!isPlayer || !isAlive) return;
  aliveAnimator.SetBool(CharacterAction::Run, false);
  SetCanKill(false);
}

void Character::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
  if (!hit.gameObject || hit.gameObject->layer != ZOMBIE_LAYER) return;
  // A zombie collider without a body has nothing to push.
  if (engine::Rigidbody* rb = hit.rigidbody())
    rb->AddForce(transform()->forward() * 30.0f, engine::ForceMode::VelocityChange);
}

// ---- values ----

float Character::Speed() {
  float bonus = 0;
  LevelManager* level = LevelManager::Instance;
  // The bonus goes only to computer characters on the other side from the player: with a Monster
  // player the humans get it, with any other player role the monsters do.
  if (level && !isPlayer && ((level->playerRole == Role::Monster) != (role == Role::Monster)) &&
      level->GetLevelDifficulty())
    bonus = level->GetLevelDifficulty()->AISpeed();
  float statSpeed = isPlayer ? GameManager::stats.GetValue(Stats::Type::Speed) : 0.0f;
  if (!dataRole) return bonus + 10.0f + statSpeed;
  float s = dataRole->speed;
  float r = collector->GetResource(CollectibleType::Speed);
  // Judged on the collected speed alone, before the player's stat is added, and not shown while
  // the character holds any Invisible resource.
  if (overSpeedFX)
    overSpeedFX->SetActive(r >= Constants::OVERSPEED_THRESHOLD && collector->GetResource(CollectibleType::Invisible) == 0);
  r += statSpeed;
  // The bonus is a percentage of the role's speed, while r is added flat: s = 10, bonus = 20 and r
  // = 2 give 10 + 2 + 2 = 14. The floor keeps a negative r from turning the speed around.
  return std::max(s + bonus * s / 100.0f + r, 0.0f);
}

float Character::Size() const { return characterController ? characterController->radius() : 0.5f; }

float Character::HearingRadius() const { return dataRole ? dataRole->hearingRadius : 1.0f; }

engine::NavMeshAgent* Character::ExistingNavMeshAgent() const { return GetComponent<engine::NavMeshAgent>(); }

// Adds the agent on first demand. Code that only adjusts an agent asks ExistingNavMeshAgent
// instead, so it never gives one to a character that has none.
engine::NavMeshAgent* Character::NavMeshAgent() {
  if (engine::NavMeshAgent* a = ExistingNavMeshAgent()) return a;
  auto* a = gameObject()->AddComponent<engine::NavMeshAgent>();
  a->acceleration = 180;
  a->angularSpeed = 250;
  a->radius = characterController ? characterController->radius() : 0.5f;
  a->height = characterController ? characterController->height() : 0.5f;
  a->obstacleAvoidanceType = engine::ObstacleAvoidanceType::None;
  return a;
}

// ---- setters ----

void Character::SetPlayer(bool player) {
  isPlayer = player;
  SetPerspective(player ? Perspective::FirstPerson : Perspective::ThirdPerson);
  if (thirdPersonAnimatorController.empty()) return;
  std::string error;
  if (auto controller = AnimatorControllers::Load(thirdPersonAnimatorController, error))
    aliveAnimator.SetController(std::move(controller));
  else
    engine::Log::Error("Character " + gameObject()->name + ": cannot load the third-person animator controller '" +
                       thirdPersonAnimatorController + "': " + error);
}

void Character::SetCanMove(bool value) {
  // A bite's delayed release must not hand movement back in the middle of a hole's throw:
  // the agent would follow the body through the air.
  if (value && reTransforming) return;
  canMove = value;
  if (!value) aliveAnimator.SetBool(CharacterAction::Run, false);
  engine::NavMeshAgent* agent = ExistingNavMeshAgent();
  // The player steered by hand moves with its capsule: an agent kept from its zombie time
  // would warp it every frame to the edge of its own carved hole.
  if (agent) agent->set_enabled(value && !MoverFSM::SteeredByHand(this));
  // Enabling comes first because this block is only for a running agent. When movement returns,
  // the agent is warped to the body, which may have been moved elsewhere while updatePosition was
  // off.
  if (agent && agent->enabled()) {
    if (agent->isOnNavMesh()) agent->set_isStopped(!value);
    agent->updatePosition = value;
    if (value) agent->Warp(transform()->position());
  } else {
    StopFootStep();
  }
}

void Character::SetCanKill(bool value) {
  ShakeFOV();
  if (fovMeshObject) fovMeshObject->SetActive(value);
  canKill = value;
}

void Character::SetIsAttacking(bool value) {
  isAttacking = value;
  if (value) timeAttack = engine::Time::time();
}

void Character::ShakeFOV() {
  if (!fovMeshObject) return;
  engine::Transform* t = fovMeshObject->transform();
  // The earlier tween is killed before the new punch starts, so quick repeats do not drive the
  // same scale together.
  engine::Tweens::Kill(t, true);
  engine::Tweens::PunchScale(t, {1, 0, 0.3f}, 0.5f, 5, 1.0f);
}

void Character::SetPerspective(Perspective p) {
  perspective = p;
  if (perspectiveCamera) perspectiveCamera->SetPerspective(p);
}

void Character::SetPosition(engine::Vector3 position) {
  // The agent is moved along with the transform, so it does not carry on from the old place.
  if (engine::NavMeshAgent* agent = ExistingNavMeshAgent()) agent->Warp(position);
  transform()->set_position(position);
}

// ---- role ----

void Character::SetRole(Role newRole) {
  Role old = role;
  role = newRole;
  GameManager* gm = GameManager::Instance;
  auto index = static_cast<size_t>(role);
  // Null without a manager or for a role beyond the table; Speed and HearingRadius have fallback
  // values for that case.
  dataRole = gm && index < gm->roleDatas.size() ? gm->roleDatas[index] : nullptr;
  if (skinChanger) skinChanger->SetZombie(role == Role::Monster);
  LevelManager* level = LevelManager::Instance;
  SetCanKill(isPlayer || !level || level->canAIAttack);
  // A human carries no weapon object, so the old one is cleaned up and dropped. The other roles
  // get a fresh weapon even when the role stays the same.
  if (role == Role::Human) {
    if (weapon) weapon->CleanUp();
    weapon.reset();
  } else {
    SetWeapon(Weapon::GetWeapon(this));
  }
  if (role != Role::Monster) zombieState = ZombieState::Human;
  ShakeFOV();
  // Setting the same role again refreshes the data and weapon but keeps the mover and raises no
  // event. A character that starts out in this role still gets its first mover here.
  if (old == role) {
    if (!mover) mover = std::make_unique<MoverFSM>(this);
    return;
  }
  // The machine may be mid-tick (a role change from inside a move): keep it until the next tick.
  if (moving_)
    retiredMover = std::move(mover);
  mover = std::make_unique<MoverFSM>(this);
  if (engine::EventLog::IsOpen())
    engine::EventLog::Emit("role_changed", {{"character", gameObject()->name}, {"role", std::string(RoleName(role))}});
  // Raised last, so listeners find the new role, weapon and mover already in place.
  OnRoleChanged.Invoke(this, role);
}

void Character::SetWeapon(std::unique_ptr<Weapon> newWeapon) {
  // The old weapon is cleaned up while it still exists, and the new one is renewed only after the
  // skin has set up its skill.
  if (weapon) weapon->CleanUp();
  weapon = std::move(newWeapon);
  if (skinChanger) skinChanger->InitSkill();
  if (weapon) weapon->Renew();
}

// ---- play ----

void Character::DoRoleAction() {
  // By now the Move call that retired this machine has returned, so it can be freed.
  retiredMover.reset();
  if (!isAlive) return;
  // A player held in place leaves early and neither collects nor updates the weapon; a computer
  // character held in place still does both.
  if (canMove) {
    Move();
  } else if (isPlayer) {
    // Held in place, the player strikes by letting go of the screen; the end of a look drag
    // is not a strike.
    if (canKill && engine::Input::primaryPointerReleased() && !engine::Input::primaryPointerDragged()) Attack();
    StopFootStep();
    return;
  }
  collector->Collect();
  if (weapon) weapon->OnUpdate();
}

void Character::Move() {
  if (!isAlive || !mover) return;
  // Tells SetRole that the mover is on the call stack, so it must not be destroyed there.
  moving_ = true;
  mover->Move();
  moving_ = false;
}

void Character::StopMoving() {
  aliveAnimator.SetBool(CharacterAction::Run, false);
  engine::NavMeshAgent* agent = ExistingNavMeshAgent();
  if (agent && agent->isOnNavMesh()) agent->set_isStopped(true);
  if (isPlayer) StopFootStep();
}

bool Character::CanNotAttack() {
  // An attack blocks the next one only for maxAttackTime. After that the flag is dropped here, so
  // an attack whose end was never reported cannot block the character for good.
  if (isAttacking) {
    if (engine::Time::time() - timeAttack < maxAttackTime) return true;
    isAttacking = false;
  }
  LevelManager* level = LevelManager::Instance;
  // Beyond the flags and the weapon's own consent, the skin must also hold a weapon, or the answer
  // stays true and no attack starts.
  if ((isPlayer || (level && level->canAIAttack)) && canKill && weapon && weapon->CanAttack())
    return !(skinChanger && skinChanger->weapon);
  return true;
}

// Starts the animation only. The blow comes later, when the clip's AttackFrame event reaches the
// weapon through SkillAnimTrigger.
void Character::Attack() {
  if (CanNotAttack()) return;
  SetIsAttacking(true);
  aliveAnimator.SetTrigger(CharacterAction::Attack);
  // The stat is an addition to normal speed: 0.25 sets the parameter to 1.25.
  if (isPlayer) aliveAnimator.SetFloat(AtkSpeedAnimatorHashed, GameManager::stats.GetValue(Stats::Type::AtkSpeed) + 1.0f);
  if (SoundManager* sm = SoundManager::Instance()) sm->PlayWeaponSound(role, false, SoundManager::SourceOf(this));
}

bool Character::Kill(Character* victim) {
  engine::Log::Info("Kill");
  if (!victim || !victim->isAlive || !canKill || !victim->canDie || victim == this) return false;
  // Listeners run while the victim is still alive. Die checks canDie again afterwards, so a
  // listener that clears it still prevents the death, and then no kill sound plays.
  OnKill.Invoke(this, victim);
  if (!victim->Die(this)) return false;
  if (SoundManager* sm = SoundManager::Instance()) sm->PlayWeaponSound(role, true, SoundManager::SourceOf(this));
  return true;
}

bool Character::Die(Character* killer) {
  if (!canDie) return false;
  // Cleared before anything else, so a second Die arriving from a handler during this one returns
  // false and the death is reported once.
  canDie = false;
  SetCanKill(false);
  SetCanMove(false);
  isAlive = false;
  isAttacking = false;
  if (characterController) characterController->set_enabled(false);
  // Only computer characters leave a weapon behind, at a random spot up to 3 units away, and only
  // if there is walkable ground within 3 units of it.
  if (weapon && !isPlayer && skinChanger && skinChanger->weapon) {
    engine::Vector3 p = transform()->position() + RandomInUnitDisc() * 3.0f;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(p, hit, 3.0f, engine::NavMesh::AllAreas) && WeaponPickers::spawn) {
      // A pickup that fails to spawn costs only a warning; the rest of the death must still run.
      try {
        WeaponPickers::spawn(role, skinChanger->weapon, p);
      } catch (const std::exception& e) {
        engine::Log::Warning(e.what());
      }
    }
  }
  if (engine::EventLog::IsOpen())
    engine::EventLog::Emit("died", {{"character", gameObject()->name},
                                    {"killer", killer ? engine::EventLog::Fields(killer->gameObject()->name)
                                                      : engine::EventLog::Fields(nullptr)}});
  // Listeners run before StopAllRoutines below, so a routine they start on this character is
  // stopped with the others. A resurrection has to be started after Die returns.
  OnDie.Invoke(this, killer);
  if (SoundManager* sm = SoundManager::Instance()) sm->PlayDeadSound(role != Role::Monster, SoundManager::SourceOf(this));
  if (weapon) weapon->CleanUp();
  StopAllRoutines();
  if (isPlayer) StopFootStep();
  return true;
}

// ---- zombie transformation ----

void Character::ResurrectAsZombie(float extraTime) {
  if (!gameObject()->activeInHierarchy()) return;
  StartRoutine(ZombieTransformation(extraTime));
}

// Runs in three waits: one second lying down, one second already in the Monster role, then
// extraTime getting up. Movement and killing come back only at the end, so the whole takes 2 s
// plus extraTime; an extraTime of 3 gives 5 s.
engine::Routine Character::ZombieTransformation(float extraTime) {
  zombieState = ZombieState::Transforming;
  SetCanMove(false);
  canDie = false;
  SetCanKill(false);
  if (templateIndex == 0 && ragdollController) ragdollController->SetRagdollActive(true);
  if (skinChanger) skinChanger->TransformToZombie(1.5f, 0.75f);
  co_await Yielders::Get(1.0f);

  SetPerspective(Perspective::ThirdPerson);
  SetRole(Role::Monster);
  // SetRole has just applied its own canKill rule, which can switch killing on, so it is switched
  // off again until the zombie stands.
  SetCanKill(false);
  co_await Yielders::Get(1.0f);

  if (!canTurnToZombie) co_return;
  zombieState = ZombieState::GettingUp;
  if (ragdollController) ragdollController->SetRagdollActive(false);
  if (skinChanger) skinChanger->ChangeWeapon(Role::Monster);
  aliveAnimator.SetTrigger("TransformToZombie");
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundZombieTransformation(SoundManager::SourceOf(this));
  // From here the rising zombie can be killed. The Die call at the end needs this too, as it
  // returns false while canDie is off.
  canDie = true;
  // The role is already Monster unless something changed it during the wait, so this normally
  // renews the weapon without a second role event.
  SetRole(Role::Monster);
  SetCanKill(false);
  co_await Yielders::Get(extraTime);

  if (canTurnToZombie) {
    LevelManager* level = LevelManager::Instance;
    bool firstPerson = isPlayer && level && level->playerRole == Role::Monster;
    SetPerspective(firstPerson ? Perspective::FirstPerson : Perspective::ThirdPerson);
    SetCanMove(true);
    SetCanKill(true);
    zombieState = ZombieState::Zombie;
  } else {
    Die(nullptr);
  }
}

void Character::BeginReTransform() {
  SetCanMove(false);
  reTransforming = true;
  SetCanKill(false);
  canDie = false;
}

void Character::EndReTransform() {
  // Must come before SetCanMove(true), which returns at once while the flag is set.
  reTransforming = false;
  canDie = true;
  SetCanMove(true);
  // A character without a weapon, such as a human, does not gain the ability to kill.
  SetCanKill(weapon != nullptr);
}

// ---- renew, revive, victory ----

void Character::Renew(bool isResetCollector) {
  // Passing false keeps what was collected; the rest of the state is reset either way.
  if (isResetCollector) collector->Reset();
  if (scaleObject) engine::Tweens::Kill(scaleObject->transform(), false);
  if (characterController) characterController->set_enabled(true);
  if (aliveCharacter) aliveCharacter->SetActive(true);
  SetPerspective(Perspective::ThirdPerson);
  canDie = true;
  reTransforming = false;  // a renewed character starts free of any move cut short
  SetCanMove(true);
  LevelManager* level = LevelManager::Instance;
  SetCanKill(isPlayer || !level || level->canAIAttack);
  isAlive = true;
  isAttacking = false;
  if (ragdollController) ragdollController->SetRagdollActive(false);
  canTurnToZombie = true;
  SetSkin();
  if (isPlayer)
    InitPet(PlayerDataManager::GetIdEquipSkin(TypeEquipment::PET));
  else
    InitPetForAI();
  // Comes after the flags are reset: it drops the weapon of the previous role, sets the zombie
  // state back to Human and makes sure there is a mover.
  SetRole(Role::Human);
  OnRenew.Invoke(this);
}

void Character::Revive() {
  // Ends a transformation still in progress, which would otherwise resume later and turn the
  // revived player into a zombie.
  StopAllRoutines();
  if (characterController) characterController->set_enabled(true);
  if (aliveCharacter) aliveCharacter->SetActive(true);
  aliveAnimator.SetFloat(AtkSpeedAnimatorHashed, GameManager::stats.GetValue(Stats::Type::AtkSpeed) + 1.0f);
  if (ragdollController) ragdollController->SetRagdollActive(false);
  if (skinChanger) skinChanger->SetZombie(false);
  SetPerspective(Perspective::FirstPerson);
  LevelManager* level = LevelManager::Instance;
  // Goes before ChangeWeapon, which must be given the new role. Unlike Renew, the character
  // returns in the level's player role and keeps its collected resources.
  SetRole(level ? level->playerRole : role);
  if (skinChanger) {
    skinChanger->ChangeWeapon(role);
    skinChanger->InitSkill();
  }
  canDie = true;
  reTransforming = false;
  SetCanMove(true);
  isAttacking = false;
  isAlive = true;
  canTurnToZombie = true;
  // A zero-length update lets the animator take up the new values now, without advancing time.
  aliveAnimator.Update(0);
  OnRenew.Invoke(this);
}

void Character::Victory() {
  // Chosen before the trigger is set, so the transition finds the value ready.
  aliveAnimator.SetInteger(VictoryValue, engine::Random::Range(0, TotalVictoryValue));
  aliveAnimator.SetTrigger(CharacterAction::Victory);
  SetPerspective(Perspective::ThirdPerson);
}

void Character::SetSkin() {
  if (skinChanger) skinChanger->Init(isPlayer);
}

// A pet with the same id is kept and only initialised again; a different id replaces it. An id of
// -1 removes the pet and creates none, and an id outside the storage list also leaves the
// character without one.
void Character::InitPet(int id) {
  if (petController && petController->id != id) {
    engine::Object::Destroy(petController->gameObject());
    petController = nullptr;
  }
  if (!petController && id != -1) {
    const TemplateStorage* storage = TemplateStorage::Instance;
    if (storage && id >= 0 && static_cast<size_t>(id) < storage->Pets.size() && storage->Pets[static_cast<size_t>(id)]) {
      engine::GameObject* go = engine::Instantiate(storage->Pets[static_cast<size_t>(id)]);
      petController = go ? go->GetComponent<PetController>() : nullptr;
      if (petController) petController->id = id;
    }
  }
  if (petController) {
    petController->Init(this);
    // The pet is separate from the character's object, so its active state has to be matched by
    // hand.
    petController->gameObject()->SetActive(gameObject()->activeInHierarchy());
  }
}

void Character::InitPetForAI() {
  // A draw below 60 changes nothing, so most computer characters get no new pet from this call.
  if (engine::Random::Range(0, 100) >= 60) InitPet(engine::Random::Range(0, 6));
}

// Sweeps ask this for every candidate part of every viewer (thousands of times a frame in a
// crowded level), and the search casts each of the root's components in turn. The answer is
// kept per object for as long as no component list, parent link or destroy request changes
// anywhere (the structure epoch), which is all the search depends on.
Character* CharacterOn(engine::Transform* root) {
  struct Entry {
    const engine::Transform* root = nullptr;
    Character* character = nullptr;
    uint64_t epoch = 0;  // 0: never filled (the epoch starts at 1)
  };
  constexpr size_t SLOTS = 1024, PROBES = 16;
  static Entry table[SLOTS];
  const uint64_t epoch = engine::Object::StructureEpoch();
  // The low four address bits are dropped, and the shift by 54 leaves the top 10 bits of the
  // 64-bit product, an index from 0 to 1023. Changing SLOTS means changing the shift with it.
  size_t at = static_cast<size_t>((reinterpret_cast<uintptr_t>(root) >> 4) * 0x9E3779B97F4A7C15ull >> 54);
  for (size_t i = 0; i < PROBES; ++i, at = (at + 1) % SLOTS) {
    Entry& e = table[at];
    // Comparing epochs makes every older entry stale at once, with no clearing. A null character
    // is a valid answer and is kept too.
    if (e.epoch == epoch && e.root == root) return e.character;
    // The search may stop at the first stale slot. Entries of this epoch always fill the first
    // stale slot on their path and are not replaced until the epoch changes, so this root cannot
    // be stored further along.
    if (e.epoch != epoch) {
      e = {root, root->GetComponent<Character>(), epoch};
      return e.character;
    }
  }
  // Reached when all 16 probed slots hold other roots of this epoch; the answer is right but not
  // kept.
  return root->GetComponent<Character>();  // a crowded stretch of the table: ask directly
}

}  // namespace game
