#pragma once
// The level's weapons on the ground: places an authored number of pickers per role, replaces
// each taken one after a delay and drops the weapon of a computer-controlled character that
// dies. Placement goes through the level's spawners.
#include <map>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "game/game/game_types.h"
#include "game/game/level_manager.h"

namespace game {

class WeaponPicker;
class WeaponPickerSpawner;

class WeaponPickerManager : public engine::Behaviour {
 public:
  static WeaponPickerManager* Instance;

  void Awake() override;
  void OnDestroy() override;

  /// The level's initial pickers: the smallest amount of every role first, the rest by lot.
  void Spawn();
  /// One picker of `role` from a spawner; none when not allowed or no spot was found.
  WeaponPicker* SpawnWeaponPicker(Role role);
  /// Drops a picker now, showing `model`'s weapon (a role's own when none) at `position` or
  /// at a free random spot; counts toward no spawner.
  WeaponPicker* SpawnWeaponPicker(Role role, engine::GameObject* model, std::optional<engine::Vector3> position);
  bool CanSpawn(Role role) const;
  /// A random point of a usable spawner; infinite coordinates when there is none.
  engine::Vector3 GetRandomPosition();
  /// A free spot of a usable spawner; infinite coordinates when none was found.
  engine::Vector3 GetUnoccupiedRandomPosition(float radius);
  /// A spawner that can spawn; throws std::out_of_range when none can.
  WeaponPickerSpawner* GetSpawner();
  /// Cancels pending replacements.
  void StopSpawning();
  /// The roles a level's marker spots hand out when the level names none: one picker a spot,
  /// shared out between swords, bows and bats (a spot left over goes by lot).
  static std::vector<CharacterProperty> MarkerRoles(int spots);
  /// Adds a fixed-point spawner on every "WeaponPicker" marker under this object.
  void AddMarkerSpawners();
  /// Joins the spawners found under this object to the list.
  void FindSpawners();

  std::vector<WeaponPicker*> WeaponPickers() const { return engine::Live(weaponPickers); }
  std::vector<WeaponPickerSpawner*> WeaponPickerSpawners() const { return engine::Live(weaponPickerSpawners); }
  int WeaponCount() const { return weaponCount; }
  int MaxWeaponSpawner() const { return maxWeaponSpawner; }
  size_t CountOf(Role role) const;

  float timeRespawn = 10.0f;  ///< seconds before a taken picker is replaced [Limit: >= 0]
  std::vector<CharacterProperty> roles;  ///< how many pickers of which role
  std::vector<engine::Ref<WeaponPickerSpawner>> weaponPickerSpawners;  ///< the spawners

  template <class V>
  void Fields(V& v) {
    v("timeRespawn", timeRespawn);
    v("roles", roles);
    v("weaponPickerSpawners", weaponPickerSpawners);
  }

 private:
  void SetUp();
  void SetUpNewlySpawned(WeaponPicker* picker);
  void Unregister(WeaponPicker* picker);
  engine::Routine Respawn(Role role);
  void InstallHooks();

  std::vector<engine::Ref<WeaponPicker>> weaponPickers;
  std::map<Role, std::vector<engine::Ref<WeaponPicker>>> roleWeaponPickers;
  int maxWeaponSpawner = 0;
  int weaponCount = 0;
  int minWeaponPerRole = 0;
  int maxWeaponPerRole = 0;
  bool setUp_ = false;
};

/// Registers the weapon picker components with content.
void RegisterWeaponPickerContent();

}  // namespace game
