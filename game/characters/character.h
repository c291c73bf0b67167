#pragma once
// Every actor of a level, the player and the computer-controlled ones: its role and role
// data, speed, attacks, death, the zombie transformation, and its movement machine.
// Weapons, skins, pets and the ragdoll are reached through character_parts.h.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/prefab.h"
#include "engine/physics/physics_types.h"
#include "game/characters/character_animator.h"
#include "game/characters/character_parts.h"
#include "game/characters/collector.h"
#include "game/game/game_types.h"

namespace engine {
class CharacterController;
class NavMeshAgent;
}  // namespace engine

namespace game {

class IMovable;
class RoleData;

class Character : public engine::Behaviour {
 public:
  Character();
  ~Character() override;

  /// Raised for every character whose role actually changes (character, new role).
  static engine::Event<Character*, Role> OnRoleChanged;
  /// Raised when a character dies (victim, killer or nullptr).
  static engine::Event<Character*, Character*> OnDie;
  /// Raised when a character kills another (killer, victim), before the victim dies.
  static engine::Event<Character*, Character*> OnKill;
  /// Raised for this character at the end of Renew and Revive.
  engine::Event<Character*> OnRenew;
  static constexpr int TotalVictoryValue = 6;  ///< victory animation variants
  /// Animator id of the float "AtkSpeed", the attack animation's rate.
  static constexpr int AtkSpeedAnimatorHashed = engine::Animator::StringToHash("AtkSpeed");
  /// Animator id of the int "VictoryValue", which victory animation plays.
  static constexpr int VictoryValue = engine::Animator::StringToHash("VictoryValue");

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

  // Read-only values.
  /// Units per second, computed on each read; also shows or hides overSpeedFX.
  float Speed();
  /// The capsule radius (0.5 without a controller).
  float Size() const;
  /// The role's hearing radius, 1 without role data.
  float HearingRadius() const;
  Role GetRole() const { return role; }
  const RoleData* DataRole() const { return dataRole; }
  ZombieState GetZombieState() const { return zombieState; }
  bool IsAlive() const { return isAlive; }
  bool IsPlayer() const { return isPlayer; }
  bool IsAttacking() const { return isAttacking; }
  bool CanMove() const { return canMove; }
  bool CanKill() const { return canKill; }
  bool CanDie() const { return canDie; }
  bool CanTurnToZombie() const { return canTurnToZombie; }
  int FOVBlockLayer() const { return fovBlockLayer; }
  IMovable* Mover() const { return mover.get(); }
  Weapon* GetWeapon() const { return weapon.get(); }
  Collector* GetCollector() const { return collector.get(); }
  CharacterAnimator& Animator() { return aliveAnimator; }
  Perspective CurrentPerspective() const { return perspective; }
  /// The navigation agent, added and configured on first use.
  engine::NavMeshAgent* NavMeshAgent();
  /// The agent if one exists, without making one.
  engine::NavMeshAgent* ExistingNavMeshAgent() const;

  // Setters with effects.
  void SetPlayer(bool player);
  void SetCanMove(bool value);
  void SetCanKill(bool value);
  void SetCanDie(bool v) { canDie = v; }
  void SetCanTurnToZombie(bool v) { canTurnToZombie = v; }
  void SetIsAttacking(bool value);

  void SetRole(Role newRole);
  void SetWeapon(std::unique_ptr<Weapon> newWeapon);
  void SetWeapon() { SetWeapon(Weapon::GetWeapon(this)); }
  void SetPerspective(Perspective p);
  /// Warps the agent there when it exists, then moves the object there.
  void SetPosition(engine::Vector3 position);
  /// One tick of play: move, collect, update the weapon.
  virtual void DoRoleAction();
  virtual void Attack();
  /// True when an attack may not start now.
  virtual bool CanNotAttack();
  bool Kill(Character* victim);
  /// Kills the character (refused when it cannot die). Answers whether it died.
  virtual bool Die(Character* killer);
  /// Falls, turns into a zombie and rises over 2 + `extraTime` seconds.
  void ResurrectAsZombie(float extraTime);
  void BeginReTransform();
  void EndReTransform();
  virtual void Renew(bool isResetCollector);
  virtual void Revive();
  void Victory();
  void PlayVictory() { Victory(); }
  void SetSkin();
  void InitPet(int id);
  void InitPetForAI();
  void ShakeFOV();
  /// Halts the character where it stands (the agent stops, the Run bool clears).
  void StopMoving();

  // Template references (content fills what it has).
  engine::CharacterController* characterController = nullptr;  ///< collision and manual movement
  engine::GameObject* aliveCharacter = nullptr;     ///< the living model, shown while alive
  engine::GameObject* scaleObject = nullptr;        ///< root of the visual model
  engine::GameObject* protectionBarrier = nullptr;  ///< shield effect
  engine::GameObject* overSpeedFX = nullptr;        ///< shown while the speed boost is high
  engine::GameObject* fovMeshObject = nullptr;      ///< the object showing the view mesh
  engine::Bounds fovMeshBounds;                     ///< bounds of the view mesh (empty for zombies)
  const engine::Prefab* smokeMovementFX = nullptr;  ///< smoke puff while moving
  RagdollController* ragdollController = nullptr;
  SkinChanger* skinChanger = nullptr;
  PetController* petController = nullptr;
  PerspectiveCamera* perspectiveCamera = nullptr;   ///< eye anchor
  float maxAttackTime = 0.7f;                       ///< seconds of one attack [Limit: > 0]
  /// Content path of the controller the figure's animator takes once the character is set up
  /// as player or not (the template's Animator names the figure's own); empty keeps that one.
  std::string thirdPersonAnimatorController;
  int fovBlockLayer = 0;                            ///< layer mask of what blocks the view

  // State.
  Role role = Role::Human;
  int templateIndex = 0;  ///< index of the character template it was made from; 0 is the human one
  ZombieState zombieState = ZombieState::Human;
  float timeAttack = 0;   ///< seconds of game time when the current attack began
  bool isAttacking = false;
  bool canMove = true;
  bool canKill = true;
  bool isPlayer = false;
  bool isAlive = true;
  bool canDie = true;
  /// Between BeginReTransform and EndReTransform: a scripted move (a hole's throw, an ambush)
  /// owns the body, so a late SetCanMove(true) from elsewhere waits for its end.
  bool reTransforming = false;
  bool canTurnToZombie = true;
  Perspective perspective = Perspective::ThirdPerson;

  template <class V>
  void Fields(V& v) {
    v("role", role);
    v("maxAttackTime", maxAttackTime);
    v("fovBlockLayer", fovBlockLayer);
    v("aliveCharacter", aliveCharacter);
    v("scaleObject", scaleObject);
    v("protectionBarrier", protectionBarrier);
    v("overSpeedFX", overSpeedFX);
    v("fovMeshObject", fovMeshObject);
    v("smokeMovementFX", smokeMovementFX);
    v("thirdPersonAnimatorController", thirdPersonAnimatorController);
  }

 protected:
  void Move();
  engine::Routine ZombieTransformation(float extraTime);
  void OnLevelEnd(LevelResult result);

  const RoleData* dataRole = nullptr;
  std::unique_ptr<Collector> collector;
  std::unique_ptr<Weapon> weapon;
  std::unique_ptr<IMovable> mover;
  /// A machine replaced while it was ticking; dropped at the next tick.
  std::unique_ptr<IMovable> retiredMover;
  CharacterAnimator aliveAnimator;
  engine::Subscription levelEndSub;
  bool subscribedLevelEnd = false;
  bool moving_ = false;  ///< inside the mover's tick
};

/// The character on a root object, as root->GetComponent<Character>() finds it, kept per object
/// while the object structure stays as it was: sight sweeps ask it for every part they meet.
Character* CharacterOn(engine::Transform* root);

}  // namespace game
