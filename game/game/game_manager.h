#pragma once
// The one long-lived controller: loads level scenes, advances progression after a win, and
// ticks the game-state machine while a level is present.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/prefab.h"
#include "engine/routine/routine.h"
#include "game/game/data_level.h"
#include "game/game/game_types.h"
#include "game/game/stats.h"

namespace game {

class UiController;
class CameraController;
class PlayerDataManager;
class RoleData;
class LevelDifficulty;
class LevelManager;
class GameFSM;
class Profile;
class CharactersContainer;
class CollectibleContainer;
class HouseSystem;

class GameManager : public engine::Behaviour {
 public:
  static GameManager* Instance;

  GameManager();
  ~GameManager() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // Read access.
  LevelManager* CurrentLevelManager() const;
  int CurrentLevel() const { return dataLevel.level; }
  int TotalTutorialLevels() const;
  /// Normal levels in the build: scenes in the build minus `levelStartIndex`.
  int NumberOfNormalLevels() const;
  PlayerDataManager* GetPlayerDataManager() const { return playerDataManager; }
  CameraController* MainCamera() const { return mainCamera; }
  UiController* GetUiController() const { return uiController; }
  CharactersContainer* CharacterPool() const { return characterPool.get(); }
  CollectibleContainer* CollectiblePool() const { return collectiblePool.get(); }
  const std::vector<const engine::Prefab*>& CharacterTemplates() const { return characterTemplates; }
  const std::vector<const engine::Prefab*>& CollectibleTemplates() const { return collectibleTemplates; }
  int CoinInitial() const { return coinInitial; }
  int CoinIncrease() const { return coinIncrease; }
  float AIDetectToChaseRange() const { return aiDetectToChaseRange; }
  Profile* GetProfile() const { return profile.get(); }
  DataLevel& GetDataLevel() { return dataLevel; }
  GameFSM* GameStateController() const { return gameStateController.get(); }
  bool IsLevelLoading() const { return isLevelLoading; }

  // Progression.
  DataLevel UpdateDataLevel(DataLevel data);
  void LoadLevel();
  int GetCurrentLevelBuildIndex(DataLevel& data);
  void OnLevelFinishedLoading(LevelManager* levelManager);
  void StartCurrentLevel();
  void EndCurrentLevel();
  void IncreaseLevel();
  int GetNextNormalLevel();
  void Revive();
  void Pause();
  void Resume();
  void ToggleMusic(bool isOn);
  void ToggleSound(bool isOn);
  void OnKeyCollected();
  void LoadBannerAds();
  bool ShowInterAds(const std::string& placement);
  bool ShowInterAdsEndGame(const std::string& placement);
  void SpawnEffWin(engine::Transform* transPlayer);

  engine::Event<LevelResult> OnLevelEnd;
  engine::Event<> OnRevive;

  // Configuration (the start scene overrides these).
  UiController* uiController = nullptr;
  CameraController* mainCamera = nullptr;
  PlayerDataManager* playerDataManager = nullptr;
  std::vector<RoleData*> roleDatas;
  LevelDifficulty* humanLevelDifficulty = nullptr;
  LevelDifficulty* zombieLevelDifficulty = nullptr;
  int coinInitial = 50;
  int coinIncrease = 50;
  std::vector<int> bonusStepInterstitial{5};
  int bonusStartIndex = 1;    ///< build index of the first bonus scene; negative disables bonus levels
  int tutorialStartIndex = 3; ///< build index of the first tutorial scene; negative disables the tutorial
  int levelStartIndex = 4;    ///< build index of normal level 1
  int loopLevelMin = 5;       ///< lowest normal level replayed once all were reached
  float aiDetectToChaseRange = 10.0f;  ///< units
  float playerChanceToBeZombie = 0.4f; ///< [Limit: 0..1]
  std::vector<const engine::Prefab*> characterTemplates;
  std::vector<const engine::Prefab*> collectibleTemplates;
  const engine::Prefab* fxWinTemplate = nullptr;
  engine::Ref<engine::GameObject> objFxWin;
  HouseSystem* houseSystem = nullptr;

  // Run-time state.
  std::vector<int> listLevelRandom;
  static Stats stats;
  /// Overrides the count of normal levels (tests); negative uses the build's.
  int normalLevelCountOverride = -1;

  template <class V>
  void Fields(V& v) {
    v("uiController", uiController);
    v("mainCamera", mainCamera);
    v("playerDataManager", playerDataManager);
    v("roleDatas", roleDatas);
    v("humanLevelDifficulty", humanLevelDifficulty);
    v("zombieLevelDifficulty", zombieLevelDifficulty);
    v("coinInitial", coinInitial);
    v("coinIncrease", coinIncrease);
    v("bonusStepInterstitial", bonusStepInterstitial);
    v("bonusStartIndex", bonusStartIndex);
    v("tutorialStartIndex", tutorialStartIndex);
    v("levelStartIndex", levelStartIndex);
    v("loopLevelMin", loopLevelMin);
    v("aiDetectToChaseRange", aiDetectToChaseRange);
    v("playerChanceToBeZombie", playerChanceToBeZombie);
    v("characterTemplates", characterTemplates);
    v("collectibleTemplates", collectibleTemplates);
    v("fxWinTemplate", fxWinTemplate);
    v("objFxWin", objFxWin);
  }

 private:
  engine::Ref<LevelManager> currentLevelManager;
  std::unique_ptr<CharactersContainer> characterPool;
  std::unique_ptr<CollectibleContainer> collectiblePool;
  std::unique_ptr<GameFSM> gameStateController;
  std::unique_ptr<Profile> profile;
  DataLevel dataLevel;
  bool isLevelLoading = false;
  bool buildIndicesBroken = false;  ///< the level build indices cannot be played; nothing is loaded

  /// Empty when every enabled kind of level starts past this manager's scene and inside the build.
  std::string CheckBuildIndices() const;
  /// Build index just past the last level of the kind starting at `start`; -1 when unknown.
  int KindEnd(int start) const;
  /// Empty when the record's level is one of its kind's levels.
  std::string LevelOutOfRange(const DataLevel& data) const;
};

}  // namespace game
