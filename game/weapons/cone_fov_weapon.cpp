/*
 * Kills or converts the characters inside a cone and smashes the breakable props there. Renew
 * loads the cone for the owner's role into fieldOfView; OnUpdate redraws it while the owner can
 * kill, and the range tests ask it. On the attack frame KillAllInRange passes the level's
 * characters through CanKill and then Execute, before the props are broken. The sword and bat
 * build on the base kill and push the body afterwards, while the zombie's Execute turns the victim
 * into a zombie without calling Kill.
 */
#include "game/weapons/cone_fov_weapon.h"

#include "game/characters/blood_controller.h"

#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/foundation/object_pool.h"
#include "game/game/level_manager.h"
#include "game/game/template_storage.h"
#include "game/sound/sound_manager.h"

namespace game {

ConeFOVWeapon::ConeFOVWeapon(Character* owner) : WeaponBase(owner), fieldOfView(owner, owner->fovMeshObject) {
  // Made as its owner takes up the weapon: the list of those a swing may hit is sized then.
  if (LevelManager* level = LevelManager::Instance) victims_.Reserve(level->characters.size());
}

// Throws when the role's geometry is missing, is of another type or has fewer than two rays. The
// catch below adds the role and skin to the message, and Renew logs it.
ConeFOVData ConeFOVWeapon::LoadParameter() const {
  std::string roleName(RoleName(character->GetRole()));
  try {
    // A dynamic_cast of a pointer gives null both for a null input and for a wrong type, so one
    // test covers both.
    const auto* data = dynamic_cast<const ConeFOVData*>(WeaponGeometry::For(character->GetRole()));
    if (!data) throw std::invalid_argument(roleName + " should have a ConeFOVData. Wrong data is applied?");
    if (data->rayCount <= 1)
      throw std::invalid_argument("ConeFOVData.rayCount is " + std::to_string(data->rayCount) +
                                  "; a cone needs at least 2 rays.");
    return *data;
  } catch (const std::exception& e) {
    std::string skin = character->skinChanger ? SkinName(character->skinChanger->GetSkin()) : "none";
    throw std::runtime_error(std::string(e.what()) + " Role: " + roleName + ". Skin: " + skin);
  }
}

void ConeFOVWeapon::OnUpdate() {
  // An owner that cannot kill shows no cone, and the base update is skipped as well.
  if (!character->CanKill()) {
    fieldOfView.DeleteFieldOfView();
    return;
  }
  fieldOfView.DrawFieldOfView();
  WeaponBase::OnUpdate();
}

void ConeFOVWeapon::OnAttackFrame() {
  WeaponBase::OnAttackFrame();
  KillAllInRange();
  DestroyBreakableObjects();
}

bool ConeFOVWeapon::CanAttack() const { return !character->IsAttacking(); }

bool ConeFOVWeapon::IsInRange(engine::Vector3 position, float size) const { return fieldOfView.IsInRange(position, size); }

bool ConeFOVWeapon::HasTargetInRange() const {
  return fieldOfView.HasCharacters() || !fieldOfView.BreakableObjectsInView().empty();
}

void ConeFOVWeapon::Renew() {
  // Removed before loading, so that a failure below does not leave the former cone on display.
  CleanUp();
  try {
    fieldOfView.SetParameter(LoadParameter());
  } catch (const std::exception& e) {
    // An authoring error: the weapon stays inert rather than taking the game down.
    engine::Log::Error(e.what());
    return;
  }
  OnUpdate();
}

void ConeFOVWeapon::CleanUp() { fieldOfView.DeleteFieldOfView(); }

bool ConeFOVWeapon::CanKill(Character* victim) const {
  // Geometry alone decides: a wall between does not save a victim inside the cone.
  return victim && victim->GetRole() == Role::Monster && victim->CanDie() &&
         IsInRange(victim->transform()->position(), victim->Size());
}

bool ConeFOVWeapon::Execute(Character* victim) { return character->Kill(victim); }

int ConeFOVWeapon::KillAllInRange() {
  LevelManager* level = LevelManager::Instance;
  if (!level || !engine::AnyLive(level->characters)) return 0;
  int executed = 0;
  // A kill may change the level's list (role changes, results): walk a copy, kept between
  // attacks, so that a swing allocates nothing.
  for (Character* c : engine::LiveList<Character>::Walk(victims_, level->characters))
    if (CanKill(c)) executed += Execute(c) ? 1 : 0;
  return executed;
}

void ConeFOVWeapon::DestroyBreakableObjects() {
  // Taken before the first prop is smashed; each ref is resolved at its own turn, so a prop that
  // is gone by then is skipped.
  smashList = fieldOfView.BreakableObjectsInView();
  for (const auto& ref : smashList)
    if (engine::GameObject* prop = ref.Get()) SmashProp(prop);
}

bool SwordWeapon::Execute(Character* victim) {
  if (!ConeFOVWeapon::Execute(victim)) return false;
  engine::Vector3 f = character->transform()->forward();
  // Pushes along the attacker's forward with a slight lift, 300 against 70; the last vector points
  // back towards the attacker.
  HitBody(victim, f * 300.0f + engine::Vector3::up() * 70.0f, 3.0f, f * -1.0f);
  return true;
}

bool BatWeapon::Execute(Character* victim) {
  if (!ConeFOVWeapon::Execute(victim)) return false;
  // Here the direction comes from the victim's own facing, and the downward 400 far outweighs the
  // forward 50, so the body is driven at the ground.
  engine::Vector3 f = victim->transform()->forward();
  HitBody(victim, f * 50.0f + engine::Vector3::down() * 400.0f, -1.0f, engine::Vector3::down());
  return true;
}

namespace {
// Depth-first search that tests t itself before its children and returns the first match, or null.
engine::Transform* FindDeep(engine::Transform* t, std::string_view name) {
  if (t->gameObject()->name == name) return t;
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Transform* found = FindDeep(t->GetChild(i), name)) return found;
  return nullptr;
}
}  // namespace

void ZombieWeapon::BiteBlood(Character* victim) const {
  if (!victim->ragdollController) return;
  engine::Transform* bone = FindDeep(victim->ragdollController->transform(), "Bone.002");
  // Our low-poly figures have no skeleton: their "Body" part is the upper body the bite meets.
  if (!bone) bone = FindDeep(victim->ragdollController->transform(), "Body");
  if (!bone) {
    // The infection still goes ahead: a missing bone only costs the blood.
    engine::Log::Error("ZombieWeapon: the victim's ragdoll has no body named Bone.002");
    return;
  }
  TemplateStorage* storage = TemplateStorage::Instance;
  if (!storage || !storage->BloodController) return;
  engine::Vector3 from = character->transform()->position();
  engine::GameObject* blood = ObjectPool::Spawn(storage->BloodController, bone->position(),
                                                engine::Quaternion::LookRotation(bone->position() - from));
  if (!blood) return;
  // Parented to the bone so that the splash moves with the body.
  blood->transform()->SetParent(bone, true);
  if (auto* splash = blood->GetComponent<BloodController>()) {
    splash->Size = 0.5f;  // a bite bleeds less than a blow
    splash->SplashBlood();
  }
}

bool ZombieWeapon::CanKill(Character* victim) const {
  return victim && victim->GetRole() != Role::Monster && victim->CanDie() &&
         IsInRange(victim->transform()->position(), victim->Size());
}

bool ZombieWeapon::Execute(Character* victim) {
  // Checked here whoever the caller is: a dead victim or the biter itself is refused before any
  // blood or sound.
  if (!victim->IsAlive() || victim == character) return false;
  BiteBlood(victim);
  if (SoundManager* sm = SoundManager::Instance()) {
    sm->PlayWeaponSound(Role::Monster, true, SoundManager::SourceOf(character));
    sm->PlayDeadSound(true, SoundManager::SourceOf(victim));
  }
  victim->ResurrectAsZombie(EXTRA_TIME);
  if (victim->IsPlayer()) {
    if (LevelManager* level = LevelManager::Instance) level->CheckGameResult();
    victim->SetCanMove(false);
    character->SetCanMove(false);
    character->SetPosition(character->transform()->position());
    if (victim->perspectiveCamera) {
      // Points from the victim to the biter, so the victim's camera turns to face its attacker.
      // Yaw and roll come from this look, while the pitch is fixed at 15 degrees.
      engine::Vector3 look = character->transform()->position() - victim->transform()->position();
      engine::Vector3 e = engine::Quaternion::LookRotation(look).eulerAngles();
      engine::Tweens::RotateQuaternion(victim->perspectiveCamera->transform(), engine::Quaternion::Euler(15, e.y, e.z), 0.3f);
    }
    // Held as a Ref because the biter may be gone before the delay ends; Get then gives null and
    // the call does nothing.
    engine::Ref<Character> attacker = character;
    engine::Tweens::DelayedCall(RELEASE_DELAY, [attacker] {
      if (Character* a = attacker.Get()) a->SetCanMove(true);
    }, true);
  }
  return true;
}

}  // namespace game
