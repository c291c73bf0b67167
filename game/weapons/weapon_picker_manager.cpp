/*
 * Keeps up to a set number of weapon pickers on the ground of a level. Spawn counts the authored
 * roles in SetUp, then places pickers through spawners picked at random; drops come in through the
 * spawn hook and share the cap in CanSpawn. A picker that ends up with a model is entered in two
 * parallel lists, one overall and one by role, and its own signals take it out of both again. A
 * taken picker also starts a delayed Respawn of the same role. Until SetUp has run the total is 0,
 * so nothing can be placed.
 */
#include "game/weapons/weapon_picker_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/routine/routine.h"
#include "game/characters/character_parts.h"
#include "game/foundation/object_pool.h"
#include "game/game/level_marker.h"
#include "game/game/template_storage.h"
#include "game/weapons/weapon_picker.h"
#include "game/weapons/weapon_picker_spawner.h"

namespace game {

WeaponPickerManager* WeaponPickerManager::Instance = nullptr;

void WeaponPickerManager::Awake() {
  Instance = this;
  InstallHooks();
}

void WeaponPickerManager::OnDestroy() {
  // A manager that a later one has replaced leaves Instance and the hooks alone, since they now
  // serve its successor.
  if (Instance != this) return;
  Instance = nullptr;
  WeaponPickers::list = nullptr;
  WeaponPickers::spawn = nullptr;
}

void WeaponPickerManager::InstallHooks() {
  // The hooks capture nothing and look Instance up at each call, so they follow a change of
  // manager. Positions are appended to what the caller already holds.
  WeaponPickers::list = [](std::vector<engine::Transform*>& out) {
    if (!Instance) return;
    out.reserve(out.size() + Instance->weaponPickers.size());
    for (const engine::Ref<WeaponPicker>& r : Instance->weaponPickers)
      if (WeaponPicker* p = r.Get()) out.push_back(p->transform());
  };
  WeaponPickers::spawn = [](Role role, engine::GameObject* model, engine::Vector3 at) {
    if (Instance) Instance->SpawnWeaponPicker(role, model, at);
  };
}

// May run repeatedly: a spawner already listed is not added twice. Setting maxWeaponSpawner to the
// full size makes the whole list candidates for GetSpawner again.
void WeaponPickerManager::FindSpawners() {
  for (WeaponPickerSpawner* s : gameObject()->GetComponentsInChildren<WeaponPickerSpawner>(true))
    if (std::find(weaponPickerSpawners.begin(), weaponPickerSpawners.end(), s) == weaponPickerSpawners.end())
      weaponPickerSpawners.emplace_back(s);
  maxWeaponSpawner = static_cast<int>(weaponPickerSpawners.size());
}

void WeaponPickerManager::AddMarkerSpawners() {
  for (LevelMarker* m : gameObject()->GetComponentsInChildren<LevelMarker>(true)) {
    // A marker that already carries a spawner is passed over, so a second call does not add
    // another.
    if (m->kind != "WeaponPicker" || m->GetComponent<WeaponPickerSpawner>()) continue;
    m->gameObject()->AddComponent<WeaponPickerDirectSpawner>()->maxAmount = 1;
  }
  FindSpawners();
}

std::vector<CharacterProperty> WeaponPickerManager::MarkerRoles(int spots) {
  spots = std::max(0, spots);
  // The smallest share is placed for every role first and the rest drawn by lot, so a level
  // with one spot shows a sword, a bow or a bat with equal chance.
  int share = spots / 3, rest = spots % 3;
  // For 5 spots the share is 1 and the rest 2, giving 2, 2 and 1. Spawn then places 1 of each role
  // and draws the 2 left over among all three entries, so the extras are not tied to swords and
  // bows.
  return {{Role::Sword, share + (rest > 0 ? 1 : 0)}, {Role::Hunter, share + (rest > 1 ? 1 : 0)}, {Role::Bat, share}};
}

void WeaponPickerManager::SetUp() {
  // Spawners gone with their objects are dropped before the counts are read.
  std::erase_if(weaponPickerSpawners, [](const engine::Ref<WeaponPickerSpawner>& s) { return !s; });
  if (!setUp_) maxWeaponSpawner = static_cast<int>(weaponPickerSpawners.size());
  setUp_ = true;
  weaponCount = 0;
  // Amounts of 3, 1 and 2 give weaponCount 6 and minWeaponPerRole 1. Negative amounts count as 0.
  minWeaponPerRole = roles.empty() ? 0 : std::max(0, roles.front().amount);
  // A list for every role the level names now, and none for roles it no longer names.
  std::map<Role, std::vector<engine::Ref<WeaponPicker>>> perRole;
  for (const CharacterProperty& r : roles) {
    weaponCount += std::max(0, r.amount);
    minWeaponPerRole = std::min(minWeaponPerRole, std::max(0, r.amount));
    auto old = roleWeaponPickers.find(r.role);
    // Pickers still on the ground stay listed under their role when Spawn runs again.
    if (old != roleWeaponPickers.end()) perRole[r.role] = old->second;
    perRole[r.role];
  }
  roleWeaponPickers = std::move(perRole);
  // The cap per role is the whole total, so the lot and drops may give a role more than its
  // authored amount.
  maxWeaponPerRole = weaponCount;
}

void WeaponPickerManager::Spawn() {
  if (weaponPickerSpawners.empty()) FindSpawners();
  if (weaponPickerSpawners.empty()) return;
  SetUp();
  // The roles are copied first because each spawn writes to the map they come from.
  std::vector<Role> listed;
  for (auto& [role, list] : roleWeaponPickers) listed.push_back(role);
  for (Role role : listed)
    for (int i = 0; i < minWeaponPerRole; ++i) {
      // Caught for each picker, so one that finds no spawner does not stop the rest.
      try {
        SpawnWeaponPicker(role);
      } catch (const std::out_of_range& e) {
        engine::Log::Warning(e.what());
      }
    }
  // With amounts 3, 1 and 2, three pickers are asked for above and 6 - 1 * 3 = 3 go by lot, one
  // for each entry. A role listed twice has one list but two entries in the draw.
  int leftover = weaponCount - minWeaponPerRole * static_cast<int>(roleWeaponPickers.size());
  std::vector<Role> draw;
  for (const CharacterProperty& r : roles) draw.push_back(r.role);
  if (leftover > static_cast<int>(draw.size())) {
    // Each entry is drawn once: more leftover than entries cannot be placed by lot.
    engine::Log::Warning("Weapon pickers: " + std::to_string(leftover) + " left over for " +
                         std::to_string(draw.size()) + " role entries; the rest is not placed");
    leftover = static_cast<int>(draw.size());
  }
  for (int i = 0; i < leftover; ++i) {
    auto at = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(draw.size())));
    Role role = draw[at];
    draw.erase(draw.begin() + static_cast<std::ptrdiff_t>(at));
    try {
      SpawnWeaponPicker(role);
    } catch (const std::out_of_range& e) {
      engine::Log::Error(e.what());
    }
  }
}

// Refuses once the total is reached, and also for a role without a list, which is one the level
// did not name at the last SetUp.
bool WeaponPickerManager::CanSpawn(Role role) const {
  if (static_cast<int>(weaponPickers.size()) >= weaponCount) return false;
  auto it = roleWeaponPickers.find(role);
  return it != roleWeaponPickers.end() && static_cast<int>(it->second.size()) < maxWeaponPerRole;
}

size_t WeaponPickerManager::CountOf(Role role) const {
  auto it = roleWeaponPickers.find(role);
  return it == roleWeaponPickers.end() ? 0 : it->second.size();
}

// The list has two parts: the first maxWeaponSpawner entries are candidates, the rest were set
// aside as full. A full pick is swapped with the last candidate and the leading part shrinks by
// one, so it is not tried again in the same pass.
WeaponPickerSpawner* WeaponPickerManager::GetSpawner() {
  std::erase_if(weaponPickerSpawners, [](const engine::Ref<WeaponPickerSpawner>& s) { return !s; });
  auto count = static_cast<int>(weaponPickerSpawners.size());
  maxWeaponSpawner = std::clamp(maxWeaponSpawner, 0, count);
  // With A full and B and C free, the scan moves B to the front and C behind it, giving B, C, A
  // and a leading part of 2.
  if (maxWeaponSpawner == 0) {
    // The leading part ran out: spawners whose pickers were taken may be usable again.
    for (int i = 0; i < count; ++i)
      if (!weaponPickerSpawners[static_cast<size_t>(i)]->CannotSpawnMore())
        std::swap(weaponPickerSpawners[static_cast<size_t>(i)], weaponPickerSpawners[static_cast<size_t>(maxWeaponSpawner++)]);
    if (maxWeaponSpawner == 0) throw std::out_of_range("Cannot find any spawners that can spawn!");
  }
  while (maxWeaponSpawner > 0) {
    auto pick = static_cast<size_t>(engine::Random::Range(0, maxWeaponSpawner));
    WeaponPickerSpawner* s = weaponPickerSpawners[pick].Get();
    if (!s->CannotSpawnMore()) return s;
    --maxWeaponSpawner;
    std::swap(weaponPickerSpawners[pick], weaponPickerSpawners[static_cast<size_t>(maxWeaponSpawner)]);
  }
  // This call enters with an empty leading part, so it rescans and then either throws or returns a
  // usable spawner; it goes no deeper.
  return GetSpawner();  // the leading part emptied: look through the rest once more
}

WeaponPicker* WeaponPickerManager::SpawnWeaponPicker(Role role) {
  if (!CanSpawn(role)) return nullptr;
  // A spawner with a slot left can still give none when its search finds no free spot; no other
  // spawner is tried then.
  WeaponPicker* picker = GetSpawner()->Spawn();
  if (!picker) return nullptr;
  picker->SetRole(role);
  // A picker without a model has already cleaned itself up and is not on the ground.
  if (!picker->Model()) return nullptr;
  SetUpNewlySpawned(picker);
  return picker;
}

WeaponPicker* WeaponPickerManager::SpawnWeaponPicker(Role role, engine::GameObject* model,
                                                     std::optional<engine::Vector3> position) {
  if (!CanSpawn(role)) return nullptr;
  // With neither a model nor a place this is an ordinary spawn, which takes up a slot of a
  // spawner.
  if (!model && !position) {
    try {
      return SpawnWeaponPicker(role);
    } catch (const std::out_of_range& e) {
      engine::Log::Warning(e.what());  // a drop that finds no spawner is no error of the caller
      return nullptr;
    }
  }
  TemplateStorage* store = TemplateStorage::Instance;
  const engine::Prefab* prefab = store ? store->WeaponPicker : nullptr;
  if (!prefab) {
    engine::Log::Error("No weapon picker template in the template storage");
    return nullptr;
  }
  engine::GameObject* go = ObjectPool::Spawn(prefab, false);
  auto* picker = go ? go->GetComponent<WeaponPicker>() : nullptr;
  if (!picker) {
    engine::Log::Error("The weapon picker template has no WeaponPicker");
    if (go) ObjectPool::Despawn(go);
    return nullptr;
  }
  // A given position is used as it stands; only a random one is searched for free space.
  engine::Vector3 at = position ? *position : GetUnoccupiedRandomPosition(picker->Radius());
  if (!IsFinitePoint(at)) {
    // The "not found" point never becomes a picker.
    engine::Log::Warning("Cannot spawn at position " + at.ToString());
    ObjectPool::Despawn(go);
    return nullptr;
  }
  go->transform()->set_position(at);
  go->transform()->set_rotation(engine::Quaternion::identity());
  if (LevelManager* level = LevelManager::Instance)
    engine::SceneManager::MoveGameObjectToScene(go, level->gameObject()->scene());
  go->SetActive(true);
  if (model)
    picker->SetWeaponUser(model, role);
  else
    picker->SetRole(role);
  if (!picker->Model()) return nullptr;
  SetUpNewlySpawned(picker);
  return picker;
}

// Turns the exception into the "not found" point, so callers test with IsFinitePoint instead of
// catching.
engine::Vector3 WeaponPickerManager::GetRandomPosition() {
  try {
    return GetSpawner()->GetRandomPosition();
  } catch (const std::out_of_range& e) {
    engine::Log::Warning(e.what());
    return NotFoundPoint();
  }
}

engine::Vector3 WeaponPickerManager::GetUnoccupiedRandomPosition(float radius) {
  try {
    return GetSpawner()->GetUnoccupiedRandomPosition(radius);
  } catch (const std::out_of_range& e) {
    engine::Log::Warning(e.what());
    return NotFoundPoint();
  }
}

void WeaponPickerManager::SetUpNewlySpawned(WeaponPicker* picker) {
  engine::Ref<WeaponPickerManager> self(this);
  Role role = picker->GetRole();
  picker->Keep(picker->OnPickedUp.Subscribe([self, role](WeaponPicker* p) {
    WeaponPickerManager* m = self.Get();
    if (!m) return;
    // Unregistering comes first, as it frees the place the replacement needs. OnRemoved follows
    // when the picker leaves the ground, and its Unregister then finds nothing more to remove.
    m->Unregister(p);
    if (m->gameObject()->activeInHierarchy()) m->StartRoutine(m->Respawn(role));
  }));
  // Cleaned up without being taken: off the ground, so no longer counted.
  picker->Keep(picker->OnRemoved.Subscribe([self](WeaponPicker* p) {
    if (WeaponPickerManager* m = self.Get()) m->Unregister(p);
  }));
  weaponPickers.emplace_back(picker);
  roleWeaponPickers[role].emplace_back(picker);
}

void WeaponPickerManager::Unregister(WeaponPicker* picker) {
  // Pickers destroyed without a signal go too.
  auto gone = [picker](const engine::Ref<WeaponPicker>& r) { return !r || r == picker; };
  std::erase_if(weaponPickers, gone);
  // The lists of all roles are swept, so destroyed pickers of other roles stop counting too.
  for (auto& [role, list] : roleWeaponPickers) std::erase_if(list, gone);
}

// A drop during the wait can use up the freed place; CanSpawn then refuses and this replacement is
// not placed.
engine::Routine WeaponPickerManager::Respawn(Role role) {
  co_await engine::WaitForSeconds{timeRespawn};
  try {
    SpawnWeaponPicker(role);
  } catch (const std::out_of_range& e) {
    engine::Log::Warning(e.what());
  }
}

// Pickers on the ground keep their listeners, so one taken after this call starts a new wait.
void WeaponPickerManager::StopSpawning() { StopAllRoutines(); }

// WeaponPickerSpawner is not registered because it is abstract and cannot be created by itself.
void RegisterWeaponPickerContent() {
  using engine::ComponentRegistry;
  ComponentRegistry::Register<WeaponPicker>("WeaponPicker");
  ComponentRegistry::Register<WeaponPickerCircleSpawner>("WeaponPickerCircleSpawner");
  ComponentRegistry::Register<WeaponPickerRectangleSpawner>("WeaponPickerRectangleSpawner");
  ComponentRegistry::Register<WeaponPickerDirectSpawner>("WeaponPickerDirectSpawner");
  ComponentRegistry::Register<WeaponPickerManager>("WeaponPickerManager");
}

}  // namespace game
