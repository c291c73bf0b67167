#pragma once
// The controller of one level scene: prepares the level, announces it to the game manager,
// places the characters with their roles when play begins, counts the two sides and
// decides the result.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/math/math.h"
#include "game/collectibles/collectible_spawners.h"
#include "game/game/character_position.h"
#include "game/game/game_types.h"

namespace game {

class BreakableObject;
class Character;
class Collectible;
class LevelDifficulty;
class WeaponPickerManager;

/// A group of characters of a level: a role and how many.
struct CharacterProperty {
  Role role = Role::Human;
  int amount = 1;  ///< [Limit: >= 0]
  template <class V>
  void Fields(V& v) {
    v("role", role);
    v("amount", amount);
  }
};

class LevelManager : public engine::Behaviour {
 public:
  static LevelManager* Instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Read access.
  /// The level's characters that still exist, looked up now (keep a Ref, not these, across frames).
  std::vector<Character*> Characters() const { return engine::Live(characters); }
  Character* Player() const { return player.Get(); }
  LevelDifficulty* GetLevelDifficulty() const { return levelDifficulty; }
  int ZombieCount() const { return zombieCount; }
  int HumanCount() const { return humanCount; }
  float GameTime() const { return gameTime; }
  LevelResult Result() const { return result; }
  float MapSize() const { return mapSize; }
  std::vector<Collectible*> Collectibles() const { return engine::Live(collectibles); }
  engine::Vector3 PlayerDiePose() const { return playerDiePose; }

  bool IsSpecialLevel() const;
  bool IsPlayerRoleChoosable() const;
  virtual void StartLevel();
  virtual void SpawnCharacters(Role playerRole);
  virtual void EndGame(LevelResult levelResult);
  void CheckGameResult();
  void Revive();
  /// Grants the level's one key drop (30 % a request); the grant holds until cancelled.
  bool RequestKeySpawn();
  /// Gives back a grant whose key found nowhere to drop, so a later prop may drop it.
  void CancelKeySpawn() { isKeyRequestAccepted = false; }
  std::vector<BreakableObject*> BreakableObjects() const { return engine::Live(breakableObjects); }
  void CheckTimeShowAdInter();
  Role ConfigPlayerRole();
  void ConfigLevelDifficulty(Role role);
  void CountCharacters();
  /// One of the characters this level placed.
  bool IsOwnCharacter(const Character* c) const;

  // Configuration.
  float mapSize = 48.62f;  ///< size of the playing area, units
  engine::Transform* mapCamera = nullptr;
  std::string skyName;  ///< a map environment by name (joins skyNames)
  std::vector<std::string> skyNames;  ///< the environments the level draws its sky from; none: all
  float levelTime = 60.0f; ///< seconds of play for a human-side player
  bool adsInMiddle = false;
  LevelDifficulty* overrideLevelDifficulty = nullptr;
  bool canAIAttack = true;
  std::vector<CharacterProperty> characterProperty;
  bool isForcePlayerRole = false;
  Role playerRole = Role::Human;
  int playerWeaponIndex = -1;
  std::vector<CharacterPosition> characterPositions;
  /// Places the level's pick-ups; without one, the scene's "Markers" get one at set-up.
  CollectibleSpawnerManager* collectibleSpawnerManager = nullptr;
  /// Places the level's weapon pickers; without one, the "WeaponPicker" markers get one at start.
  WeaponPickerManager* weaponPickerManager = nullptr;

  // Run-time state.
  engine::Ref<Character> player;
  std::vector<engine::Ref<Character>> characters;
  int totalCharacter = 0;
  bool isKeyRequestAccepted = false;
  int characterTemplateIndex = 0;
  std::vector<engine::Ref<Collectible>> collectibles;
  std::vector<engine::Ref<BreakableObject>> breakableObjects;  ///< the scene's breakable props, put together at set-up
  float gameTime = 0;
  float timeShowAd = 0;
  LevelDifficulty* levelDifficulty = nullptr;
  int zombieCount = 0;
  int humanCount = 0;
  LevelResult result = LevelResult::NotDecided;
  engine::Vector3 playerDiePose;

  template <class V>
  void Fields(V& v) {
    v("mapSize", mapSize);
    v("mapCamera", mapCamera);
    v("skyName", skyName);
    v("skyNames", skyNames);
    v("levelTime", levelTime);
    v("adsInMiddle", adsInMiddle);
    v("overrideLevelDifficulty", overrideLevelDifficulty);
    v("canAIAttack", canAIAttack);
    v("characterProperty", characterProperty);
    v("isForcePlayerRole", isForcePlayerRole);
    v("playerRole", playerRole);
    v("playerWeaponIndex", playerWeaponIndex);
    v("characterPositions", characterPositions);
    v("collectibleSpawnerManager", collectibleSpawnerManager);
    v("weaponPickerManager", weaponPickerManager);
  }

  /// Takes the level's pick-ups from its spawner manager and shows them (once at set-up).
  void SpawnCollectibles();

 protected:
  virtual void SetUpEnvironment();
  /// Finds or makes the weapon picker manager of a level map's markers.
  void SetUpWeaponPickers();
  void ApplySky();
  void SetUpCharacter(Character* c, const CharacterPosition& at, bool isPlayerCharacter);
  void AssignRole(Character* c, Role role, bool isPlayerCharacter, int& monstersAssigned);
  void OnCharacterRoleChanged(Character* c, Role role);
  void OnCharacterDie(Character* c, Character* killer);
  void EmitLevelStart();

  engine::Subscription roleChangedSub;
  engine::Subscription dieSub;
};

}  // namespace game
