/*
 * Finds targets and props in a corridor ahead of the owner and shoots arrows at them. Each update
 * first lets the base class start an attack on the previous findings, then Draw clears them and
 * sweeps again: ray ends are built, rays that cannot matter are dropped, and the first object each
 * remaining ray meets is sorted into characters or breakableObjects. The attack frame consumes
 * those two lists, or fires an empty shot when nothing in them still exists. Arrow flights end in
 * callbacks that can run after the victim, prop or arrow is gone, so they hold Refs or handles and
 * look the objects up on landing.
 */
#include "game/weapons/rectangle_fov_weapon.h"

#include <algorithm>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/characters/sight_caster.h"
#include "game/foundation/object_pool.h"
#include "game/weapons/weapon_user.h"

namespace game {

namespace {
constexpr float PLAYER_EXTRA_LENGTH = 2.0f;
constexpr int ZOMBIE_LAYER = 13;
constexpr int IGNORE_RAYCAST_LAYER = 2;
constexpr size_t KEPT_OBJECTS = 16;
}  // namespace

RectangleFOVWeapon::RectangleFOVWeapon(Character* owner) : WeaponBase(owner) {
  rays.reserve(RayCount);
  // The sweep's kept lists, sized once for what a sweep meets: its first sweeps in play then
  // allocate nothing.
  characters.reserve(KEPT_OBJECTS);
  targetedCharacters.reserve(KEPT_OBJECTS);
  breakableObjects.reserve(KEPT_OBJECTS);
  checkedObjects.reserve(KEPT_OBJECTS);
  smashList_.reserve(KEPT_OBJECTS);
  worldRays.reserve(RayCount);
  candidateBoxes.reserve(KEPT_OBJECTS * 4);
  Init();
}

// The cast gives null both for a missing record and for one of another type, and either throws.
// The constructor lets the exception out, while Renew catches it; dataRole is already null by
// then.
void RectangleFOVWeapon::Init() {
  CleanUp();
  dataRole = dynamic_cast<const RectangleFOVData*>(WeaponGeometry::For(character->GetRole()));
  if (!dataRole)
    throw std::invalid_argument(std::string(RoleName(character->GetRole())) +
                                " should have a RectangleFOVData. Wrong data is applied?");
}

engine::Transform* RectangleFOVWeapon::Frame() const {
  return character->fovMeshObject ? character->fovMeshObject->transform() : character->transform();
}

// Without a record the size is zero, though a player still gets the extra length. With the default
// hunter record of 1.5 by 9, a player's corridor is 1.5 by 11.
engine::Vector2 RectangleFOVWeapon::Size() const {
  engine::Vector2 s = dataRole ? dataRole->size : engine::Vector2{};
  if (character->IsPlayer()) s.y += PLAYER_EXTRA_LENGTH;
  return s;
}

void RectangleFOVWeapon::OnUpdate() {
  WeaponBase::OnUpdate();  // judged on the previous sweep
  Draw();
}

bool RectangleFOVWeapon::CanAttack() const { return !character->IsAttacking(); }

bool RectangleFOVWeapon::HasTargetInRange() const { return HasCharacters() || HasBreakableObjects(); }

// An entry whose prop has been destroyed since the sweep resolves to null and does not count, so a
// list with entries can still answer false.
bool RectangleFOVWeapon::HasBreakableObjects() const {
  for (const auto& entry : breakableObjects)
    if (entry.first.Get()) return true;
  return false;
}

std::unordered_set<Character*> RectangleFOVWeapon::TargetedCharacters() const {
  std::vector<Character*> live = engine::Live(targetedCharacters);
  return {live.begin(), live.end()};
}

std::map<engine::GameObject*, engine::Vector3> RectangleFOVWeapon::BreakableObjects() const {
  std::map<engine::GameObject*, engine::Vector3> out;
  for (const auto& [prop, point] : breakableObjects)
    if (engine::GameObject* g = prop.Get()) out.emplace(g, point);
  return out;
}

// A wrong record is logged instead of thrown. The weapon then stays usable but finds nothing,
// because Draw returns early while dataRole is null.
void RectangleFOVWeapon::Renew() {
  CleanUp();
  try {
    Init();
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

// targetedCharacters is left alone on purpose of the rule in AddTarget: a victim already shot at
// stays excluded after a clean-up or a renewal.
void RectangleFOVWeapon::CleanUp() {
  characters.clear();
  breakableObjects.clear();
  checkedObjects.clear();
}

void RectangleFOVWeapon::RayPoints(std::vector<std::pair<engine::Vector3, engine::Vector3>>& out) const {
  out.clear();
  engine::Vector2 s = Size();
  float w = s.x, l = s.y;
  out.push_back({{-w / 2, 0, 0}, {-w / 2, 0, l}});
  for (int i = 1; i <= 7; ++i) {
    float a = (SemiCircleAngle - static_cast<float>(i - 1) * TrianglesAngle) * engine::Mathf::Deg2Rad;
    out.push_back({{-w / 2 + static_cast<float>(i) * w / 7, 0, 0}, {w / 2 * std::cos(a), 0, l + w / 2 * std::sin(a)}});
  }
}

SightCaster& RectangleFOVWeapon::Caster() {
  static SightCaster caster;
  return caster;
}

// The lists are emptied before the record is checked, so a weapon that has lost its record does
// not go on attacking what an older sweep found.
void RectangleFOVWeapon::Draw() {
  breakableObjects.clear();
  checkedObjects.clear();
  characters.clear();
  if (!dataRole) return;
  RayPoints(rays);
  engine::Transform* frame = Frame();
  worldRays.clear();
  for (const auto& [bottom, top] : rays) worldRays.push_back({frame->TransformPoint(bottom), frame->TransformPoint(top)});
  // A ray can only name a target or a prop it passes that close to: rays passing none of the
  // colliders that could be one stay uncast, as what they meet would change nothing.
  engine::Vector3 lo = worldRays[0].first, hi = lo;
  for (const auto& [from, to] : worldRays) {
    lo = engine::Vector3::Min(lo, engine::Vector3::Min(from, to));
    hi = engine::Vector3::Max(hi, engine::Vector3::Max(from, to));
  }
  candidateBoxes.clear();
  // The filter is used only when the caster answers true to both questions; otherwise all eight
  // rays are cast, which costs more but finds the same things.
  bool everyRay = castEveryRay || !Caster().Gather(worldRays[0].first, lo, hi, character->FOVBlockLayer()) ||
                  !Caster().Gathered();
  if (!everyRay) {
    for (const SightCaster::Candidate& c : Caster().Candidates()) {
      engine::GameObject* object = c.collider->gameObject();
      if (!object) continue;
      // Walls and other scenery get no box, since a ray meeting only those adds nothing. They
      // still block: a ray that is cast tests the whole FOVBlockLayer mask and may stop at a wall
      // in front of the target.
      if (!object->CompareTag("Breakable") && !MayBeTargetOrProp(CharacterOn(object->transform()->root()))) continue;
      // The margin covers Bullet's slack about a shape.
      constexpr float MARGIN = 0.1f;
      const engine::Vector3 m{MARGIN, MARGIN, MARGIN};
      candidateBoxes.push_back({c.min - m, c.max + m});
    }
  }
  for (const auto& [from, to] : worldRays) {
    bool mayMeet = everyRay;
    // One box met is enough to cast the ray, so the search stops there. With everyRay set, mayMeet
    // starts true and no box is tested.
    for (size_t i = 0; i < candidateBoxes.size() && !mayMeet; ++i)
      mayMeet = SightCaster::SegmentMeetsBox(from, to, candidateBoxes[i].first, candidateBoxes[i].second);
    if (mayMeet)
      Raycast(from, to);
    else
      ++skippedRays;
  }
}

// This may let through too much but never too little: a character refused here gets no box, and
// the ray that would have found it may be skipped. Life, CanDie and invisibility are therefore
// left to AddTarget.
bool RectangleFOVWeapon::MayBeTargetOrProp(const Character* c) const {
  // What AddTarget would turn away whatever else holds: no character, the owner, the wrong side.
  if (!c || c == character) return false;
  bool ownerMonster = character->GetRole() == Role::Monster;
  return ownerMonster ? c->GetRole() != Role::Monster : c->GetRole() == Role::Monster;
}

void RectangleFOVWeapon::Raycast(engine::Vector3 from, engine::Vector3 to) {
  engine::Vector3 d = to - from;
  float length = d.magnitude();
  // Keeps the division by length below from dividing by zero when both points coincide.
  if (length <= 0) return;
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(from, d / length, hit, length, character->FOVBlockLayer(),
                               engine::QueryTriggerInteraction::Ignore) &&
      hit.gameObject())
    HandleObstructed(hit.gameObject(), hit.point);
}

// Several rays often meet the same object; only the first meeting counts, so a prop keeps the
// point of the first ray that reached it. The layer test comes before the tag, so an object whose
// root has a matching layer is never listed as a prop, even when tagged Breakable.
void RectangleFOVWeapon::HandleObstructed(engine::GameObject* obstruct, engine::Vector3 hitPosition) {
  if (std::find(checkedObjects.begin(), checkedObjects.end(), obstruct) != checkedObjects.end()) return;
  checkedObjects.push_back(obstruct);
  if (CheckCharacter(obstruct))
    AddTarget(obstruct);
  else if (obstruct->CompareTag("Breakable"))
    breakableObjects.emplace_back(obstruct, hitPosition);
}

bool RectangleFOVWeapon::CheckCharacter(engine::GameObject* object) const {
  // The numeric rule as authored: the owner's own layer, else 13 for a Monster owner, else 2.
  int layer = object->transform()->root()->gameObject()->layer;
  return layer == character->gameObject()->layer ||
         layer == (character->GetRole() == Role::Monster ? ZOMBIE_LAYER : IGNORE_RAYCAST_LAYER);
}

// Takes the character on the root of the object hit, provided it is alive, can die, is on the
// other side and has not been shot at by this weapon before. A Monster owner targets non-Monsters,
// and any other owner targets Monsters.
void RectangleFOVWeapon::AddTarget(engine::GameObject* object) {
  Character* c = object->transform()->root()->GetComponent<Character>();
  bool targeted = std::find(targetedCharacters.begin(), targetedCharacters.end(), c) != targetedCharacters.end();
  if (!c || targeted || !c->IsAlive() || !c->CanDie()) return;
  bool ownerMonster = character->GetRole() == Role::Monster;
  if (ownerMonster ? c->GetRole() == Role::Monster : c->GetRole() != Role::Monster) return;
  // An invisible character does not provoke an attack, but is noted by sweeps made while the owner
  // is already attacking.
  if (c->GetCollector()->GetResource(CollectibleType::Invisible) > 0 && !character->IsAttacking()) return;
  characters.emplace_back(c);
}

// Works on what the latest sweep left behind. Either list alone is enough to avoid the empty shot,
// and both are then handled in the same frame.
void RectangleFOVWeapon::OnAttackFrame() {
  WeaponBase::OnAttackFrame();
  if (!HasCharacters() && !HasBreakableObjects()) {
    ShootEmpty();
    return;
  }
  KillAllInRange();
  DestroyBreakableObjects();
}

// Only Monsters are killed here, whichever side the sweep collected. CanDie is asked again because
// the victim's state may have changed since the sweep, and an arrow flies only when Kill answers
// true. The loop runs over a list made for this call, so Execute may change the kept ones.
void RectangleFOVWeapon::KillAllInRange() {
  for (Character* c : Characters())
    if (c->GetRole() == Role::Monster && c->CanDie() && character->Kill(c)) Execute(c);
}

// Answers null when the model in hand is not a bow or has no arrow, so callers must check. Execute
// and ShootEmpty shrink their arrows to zero before returning them to the pool, hence the optional
// reset to full scale.
engine::GameObject* RectangleFOVWeapon::SpawnArrow(bool resetScale) {
  auto* bow = dynamic_cast<BowWeaponUser*>(EquippedModel(character));
  if (!bow || !bow->arrow) return nullptr;
  engine::Transform* t = bow->transform();
  engine::GameObject* arrow = ObjectPool::Spawn(bow->arrow, t->position(), t->rotation());
  if (arrow && resetScale) arrow->transform()->set_localScale(engine::Vector3::one());
  return arrow;
}

void RectangleFOVWeapon::Execute(Character* victim) {
  // Entries of destroyed characters are dropped here, so the list does not grow with them. The new
  // victim is recorded before the arrow is spawned and counts as targeted even without a bow.
  std::erase_if(targetedCharacters, [](const engine::Ref<Character>& r) { return !r; });
  targetedCharacters.emplace_back(victim);
  engine::GameObject* arrow = SpawnArrow(true);
  if (!arrow) return;
  engine::Rigidbody* body = victim->ragdollController ? victim->ragdollController->GetComponentInChildren<engine::Rigidbody>(true) : nullptr;
  // Aims at the first ragdoll body, or one unit above the victim's position when there is none.
  engine::Vector3 aim = body ? body->transform()->position() : victim->transform()->position() + engine::Vector3::up();
  engine::Transform* at = arrow->transform();
  engine::Vector3 dir = (aim - at->position()).normalized();
  at->set_rotation(engine::Quaternion::LookRotation(dir));
  engine::Ref<engine::GameObject> arrowRef = arrow;
  engine::Ref<Character> victimRef = victim;
  // The end point lies half a unit beyond the aim, so the arrow sinks into the body. At 50
  // units/s, a victim 10 units away is reached after 10.5 / 50 = 0.21 s.
  engine::Tweens::Move(at, aim + dir * 0.5f, ARROW_SPEED).SetSpeedBased().OnComplete([arrowRef, victimRef] {
    engine::GameObject* a = arrowRef.Get();
    Character* v = victimRef.Get();
    if (!a) return;
    if (v) {
      engine::Vector3 f = a->transform()->forward();
      // The push is along the flight with some lift, the negative drag leaves the body's own value
      // unchanged, and the blood faces back the way the arrow came.
      HitBody(v, f * 300.0f + engine::Vector3::up() * 100.0f, -1.0f, f * -1.0f);
      engine::Rigidbody* b = v->ragdollController ? v->ragdollController->GetComponentInChildren<engine::Rigidbody>(true) : nullptr;
      // Parented to the body that HitBody pushed, so the arrow moves with the falling victim.
      a->transform()->SetParent(b ? b->transform() : v->transform(), true);
    }
    // Runs even when the victim is gone, so the arrow still returns to the pool: 3 s of waiting,
    // then 0.3 s of shrinking.
    engine::Tweens::Scale(a->transform(), 0.0f, 0.3f).SetDelay(3.0f).SetEase(engine::Ease::OutQuad).OnComplete([arrowRef] {
      if (engine::GameObject* g = arrowRef.Get()) ObjectPool::Despawn(g);
    });
  });
}

void RectangleFOVWeapon::ShootEmpty() {
  engine::GameObject* arrow = SpawnArrow(true);
  if (!arrow) return;
  engine::Transform* owner = character->transform();
  // A shot that meets nothing comes every few seconds: the callback holds just the arrow's
  // handle, small enough for the function to keep without an allocation.
  engine::Handle arrowHandle = arrow->GetHandle();
  // Flight and shrinking both last 0.3 s, so the arrow vanishes as it reaches the corridor's
  // length.
  engine::Tweens::Move(arrow->transform(), owner->position() + owner->forward() * Size().y, 0.3f);
  engine::Tweens::Scale(arrow->transform(), 0.0f, 0.3f).SetEase(engine::Ease::OutQuad).OnComplete([arrowHandle] {
    if (auto* g = dynamic_cast<engine::GameObject*>(engine::Object::Resolve(arrowHandle))) ObjectPool::Despawn(g);
  });
}

void RectangleFOVWeapon::DestroyBreakableObjects() {
  // BreakableObjects()'s props in its order (by address, the first point of a prop kept), in a
  // kept list: a shot at a prop makes no map. Stable insertion, as lists are a few props long.
  smashList_.clear();
  for (const auto& [ref, point] : breakableObjects) {
    engine::GameObject* g = ref.Get();
    if (!g) continue;
    auto at = smashList_.end();
    bool seen = false;
    for (auto it = smashList_.begin(); it != smashList_.end(); ++it) {
      if (it->first == g) seen = true;
      // Stops at the first entry not below g, which is either g itself, already seen, or the place
      // to insert before. With 10 and 30 in the list, 20 goes in before 30, and a second 30 is
      // dropped.
      if (!std::less<engine::GameObject*>()(it->first, g)) {
        at = it;
        break;
      }
    }
    if (!seen) smashList_.insert(at, {g, point});
  }
  for (size_t i = 0; i < smashList_.size(); ++i) {
    auto [prop, point] = smashList_[i];
    engine::GameObject* arrow = SpawnArrow(false);
    // Without a bow or an arrow the prop still breaks, only at once instead of on impact.
    if (!arrow) {
      SmashProp(prop);
      continue;
    }
    // Handles only: small enough for the callback to be kept without an allocation.
    engine::Handle propHandle = prop->GetHandle(), arrowHandle = arrow->GetHandle();
    engine::Tweens::Move(arrow->transform(), point, SMASH_ARROW_SPEED).SetSpeedBased().OnComplete([propHandle, arrowHandle] {
      if (auto* a = dynamic_cast<engine::GameObject*>(engine::Object::Resolve(arrowHandle))) ObjectPool::Despawn(a);
      // Smashed by someone else meanwhile: nothing left to break.
      if (auto* p = dynamic_cast<engine::GameObject*>(engine::Object::Resolve(propHandle))) SmashProp(p);
    });
  }
}

}  // namespace game
