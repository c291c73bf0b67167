/*
 * Runs the game's outer loop: it picks a level scene, loads it beside the manager's own scene,
 * drives the state machine while that level exists and advances the saved progression after a win.
 * Awake builds the pools, state machine and profile and checks the progress record; Start then
 * loads the first level. LoadLevel drops the old level and OnLevelFinishedLoading takes in the new
 * one, so ticks stop in between. EndCurrentLevel moves dataLevel on through IncreaseLevel but
 * loads nothing; the next LoadLevel call turns the record into a build index.
 */
#include "game/game/game_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/diag/event_log.h"
#include "game/characters/camera_controller.h"
#include "game/foundation/constants.h"
#include "game/game/characters_container.h"
#include "game/game/collectible_container.h"
#include "game/game/game_fsm.h"
#include "game/game/level_difficulty.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/services/ad_manager.h"
#include "game/services/analytics.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_controller.h"

namespace game {

GameManager* GameManager::Instance = nullptr;
Stats GameManager::stats;

// Constructor and destructor are defined here because the header only forward-declares the types
// held by unique_ptr, and deleting those needs their full definitions.
GameManager::GameManager() = default;
GameManager::~GameManager() {
  // A newer manager may have replaced Instance in its Awake, so it is cleared only while it still
  // points here.
  if (Instance == this) Instance = nullptr;
}

// The build indices are checked before the progress record, because LevelOutOfRange counts levels
// from those indices; when they are broken, that check is skipped.
void GameManager::Awake() {
  Instance = this;
  characterPool = std::make_unique<CharactersContainer>(characterTemplates);
  collectiblePool = std::make_unique<CollectibleContainer>(collectibleTemplates);
  gameStateController = std::make_unique<GameFSM>(this);
  profile = std::make_unique<Profile>(playerDataManager);
  // The tweening library needs no set-up of its own.
  if (std::string why = CheckBuildIndices(); !why.empty()) {
    // Loading such a level would load the loading or start scene again, frame after frame.
    buildIndicesBroken = true;
    engine::Log::Error("content: GameManager: " + why);
    if (engine::ContentDatabase* db = engine::ContentDatabase::Current()) ++db->errorCount;
  }
  // A discarded record goes through UpdateDataLevel again, since its replacement may still need
  // its first values.
  if (playerDataManager) {
    stats = playerDataManager->GetStats();
    dataLevel = UpdateDataLevel(playerDataManager->GetDataLevel());
    // A level past its kind's scenes would ask for a scene that is not in the build.
    if (std::string why = buildIndicesBroken ? "" : LevelOutOfRange(dataLevel); !why.empty())
      dataLevel = UpdateDataLevel(playerDataManager->DiscardDataLevel(why));
  } else {
    engine::Log::Error("GameManager: no PlayerDataManager is configured");
  }
  // Difficulty curves read the level the player has reached.
  LevelStats::currentDifficultyLevel = [] {
    // Instance is looked up on each call, so the callback captures no manager pointer; without a
    // manager it answers 1.
    GameManager* gm = GameManager::Instance;
    return gm ? gm->dataLevel.displayLevel - gm->TotalTutorialLevels() : 1;
  };
}

// With broken build indices the UI still starts, but no level is requested.
void GameManager::Start() {
  if (AdManager* ads = AdManager::Instance()) ads->Init();
  LoadBannerAds();
  if (!buildIndicesBroken) LoadLevel();
  if (uiController) uiController->Init();
}

void GameManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

LevelManager* GameManager::CurrentLevelManager() const { return currentLevelManager.Get(); }

int GameManager::TotalTutorialLevels() const {
  return tutorialStartIndex < 0 ? 0 : levelStartIndex - tutorialStartIndex + 1;
}

// Scenes from levelStartIndex to the end of the build count as normal levels: 44 scenes and a
// start of 4 give 40. A scene count of 0 makes the result negative, which LevelOutOfRange takes as
// unknown.
int GameManager::NumberOfNormalLevels() const {
  if (normalLevelCountOverride >= 0) return normalLevelCountOverride;
  return engine::SceneManager::sceneCountInBuildSettings() - levelStartIndex;
}

std::string GameManager::CheckBuildIndices() const {
  const engine::Scene* own = gameObject() ? gameObject()->scene() : nullptr;
  // Scene 0 is what every boot loads first, so it is never a level either.
  const int after = std::max(own ? own->buildIndex : 0, 0);
  const int scenes = engine::SceneManager::sceneCountInBuildSettings();
  // levelStartIndex must stay the last entry: the loop recognises it by the address of
  // kinds[2].second and refuses a negative value there.
  const std::pair<const char*, int> kinds[] = {
      {"bonusStartIndex", bonusStartIndex}, {"tutorialStartIndex", tutorialStartIndex}, {"levelStartIndex", levelStartIndex}};
  for (auto& [name, start] : kinds) {
    // Bonus levels and the tutorial may be switched off; normal levels cannot.
    if (start < 0 && &start != &kinds[2].second) continue;
    std::string at = std::string(name) + " " + std::to_string(start);
    if (start < 0) return at + ": normal levels cannot be switched off";
    if (start <= after)
      return at + " names a scene at or before this manager's own scene (" + std::to_string(after) +
             "); levels start after it";
    if (scenes > 0 && start >= scenes)
      return at + " is past the " + std::to_string(scenes) + " scenes of build.json";
  }
  // The names are compared as pointers, which only keeps an entry from being matched with itself.
  // Two disabled kinds may share a negative index.
  for (auto& [a, sa] : kinds)
    for (auto& [b, sb] : kinds)
      if (a != b && sa >= 0 && sa == sb) return std::string(a) + " and " + b + " both name scene " + std::to_string(sa);
  return "";
}

// The nearest higher start index is the end, whatever order the kinds have in the build. With
// starts 1, 3 and 4, KindEnd(1) is 3 and KindEnd(4) is the scene count.
int GameManager::KindEnd(int start) const {
  int end = -1;
  for (int other : {bonusStartIndex, tutorialStartIndex, levelStartIndex})
    if (other > start && (end < 0 || other < end)) end = other;
  if (end < 0 && engine::SceneManager::sceneCountInBuildSettings() > 0) end = engine::SceneManager::sceneCountInBuildSettings();
  return end;
}

// With bonus scenes from 1 and the tutorial at 3, there are 3 - 1 = 2 bonus levels, so bonus level
// 2 passes and 3 is reported.
std::string GameManager::LevelOutOfRange(const DataLevel& data) const {
  int start = -1, count = -1;
  switch (data.levelType) {
    case LevelType::NormalLevel: start = levelStartIndex; count = NumberOfNormalLevels(); break;
    case LevelType::Tutorial: start = tutorialStartIndex; break;
    case LevelType::Bonus: start = bonusStartIndex; break;
    default: return "";  // an unknown kind is refused when the record is read
  }
  if (start < 0) return "";  // a disabled kind moves the record on to the next
  if (count < 0) {
    int end = KindEnd(start);
    count = end < 0 ? -1 : end - start;
  }
  // An unknown count leaves just the lower bound, so a level from 1 up is accepted.
  if (data.level >= 1 && (count < 0 || data.level <= count)) return "";
  return "level " + std::to_string(data.level) + " is not one of the " + std::to_string(std::max(count, 0)) + " " +
         std::string(LevelTypeName(data.levelType)) + " levels";
}

// A negative levelCountToBonus marks a record that was not set up yet; other records come back
// untouched. Setting one up starts the bonus countdown at the first step and saves the result.
DataLevel GameManager::UpdateDataLevel(DataLevel data) {
  if (data.levelCountToBonus >= 0) return data;
  data.bonusStepInterstitialIndex = 0;
  data.levelType = data.displayLevel == 1 ? LevelType::Tutorial : LevelType::NormalLevel;
  data.levelCountToBonus = bonusStepInterstitial.empty() ? 0 : bonusStepInterstitial.front();
  data.level = std::min(data.level, NumberOfNormalLevels());
  if (playerDataManager) playerDataManager->SetDataLevel(data);
  return data;
}

void GameManager::LoadLevel() {
  isLevelLoading = true;
  if (SoundManager* sound = SoundManager::Instance()) sound->StopSound(GameSound::BGM);
  // Loaded scene 0 stays. The level sits at index 1 and has to go before the next is added, or two
  // levels would be present.
  if (engine::SceneManager::sceneCount() > 1) engine::SceneManager::UnloadSceneAsync(engine::SceneManager::GetSceneAt(1));
  // Clearing the reference stops the state machine's ticks until the new level reports in.
  currentLevelManager.Reset();
  engine::SceneManager::LoadSceneAsync(GetCurrentLevelBuildIndex(dataLevel), engine::LoadSceneMode::Additive);
  if (uiController) uiController->OpenLoading(true);
}

// Levels count from 1, so normal level 7 with levelStartIndex 4 is scene 7 + 4 - 1 = 10. The
// record is taken by reference because stepping over a disabled kind changes it in place.
int GameManager::GetCurrentLevelBuildIndex(DataLevel& data) {
  // A disabled kind of level moves the record on to the next kind; at most one move per kind.
  for (int guard = 0; guard < 4; ++guard) {
    int start;
    switch (data.levelType) {
      case LevelType::NormalLevel: start = levelStartIndex; break;
      case LevelType::Tutorial: start = tutorialStartIndex; break;
      case LevelType::Bonus: start = bonusStartIndex; break;
      default: throw std::out_of_range("levelType");
    }
    if (start >= 0) return data.level + start - 1;
    if (&data == &dataLevel) {
      IncreaseLevel();
    } else {
      // Same arithmetic on a record that is not the game's own.
      DataLevel saved = dataLevel;
      // IncreaseLevel works on the member, so the record is swapped in, moved on and copied back
      // before the member is restored.
      dataLevel = data;
      IncreaseLevel();
      data = dataLevel;
      dataLevel = saved;
    }
  }
  throw std::out_of_range("levelType: every kind of level is disabled");
}

void GameManager::OnLevelFinishedLoading(LevelManager* levelManager) {
  // Set before the lobby is entered, so that code run by the state change can reach the new level
  // through CurrentLevelManager.
  currentLevelManager = levelManager;
  gameStateController->ChangeState(GameState::LOBBY);
  if (uiController) uiController->OpenLoading(false);
  isLevelLoading = false;
}

void GameManager::StartCurrentLevel() {
  Analytics::LogTapToPlay();
  LevelManager* level = CurrentLevelManager();
  // Without a level manager the role choice is skipped and SHOW_ROLE follows.
  if (level && level->IsPlayerRoleChoosable())
    gameStateController->ChangeState(GameState::CHOOSE_ROLE);
  else
    gameStateController->ChangeState(GameState::SHOW_ROLE);
}

// The result is read and logged before IncreaseLevel runs, so the event and the OnLevelEnd
// listeners see the level just played. Without a win, dataLevel is left as it is.
void GameManager::EndCurrentLevel() {
  LevelManager* level = CurrentLevelManager();
  LevelResult result = level ? level->Result() : LevelResult::NotDecided;
  engine::EventLog::Emit("level_end", {{"result", std::string(LevelResultName(result))},
                                       {"level", dataLevel.level},
                                       {"display_level", dataLevel.displayLevel}});
  gameStateController->ChangeState(GameState::END_GAME);
  OnLevelEnd.Invoke(result);
  if (result == LevelResult::Win) IncreaseLevel();
}

// Moves dataLevel to the next level and saves it. Level numbers restart with each kind, while
// displayLevel grows by one on every call.
void GameManager::IncreaseLevel() {
  switch (dataLevel.levelType) {
    case LevelType::NormalLevel: {
      --dataLevel.levelCountToBonus;
      // From a countdown of 5, four normal levels bring it down to 1 and lead to further normal
      // levels; the fifth brings it to 0 and selects a bonus level.
      if (dataLevel.levelCountToBonus > 0 || levelStartIndex < 1) {
        dataLevel.level = GetNextNormalLevel();
      } else {
        // With bonus scenes 1 and 2 and the tutorial at 3, bonus level 3 would map to scene 3, so
        // it wraps to 1. Testing bonusStartIndex first matters: for a disabled bonus kind,
        // GetCurrentLevelBuildIndex would call IncreaseLevel from inside itself.
        dataLevel.level = dataLevel.bonusLevelIndex + 1;
        dataLevel.levelType = LevelType::Bonus;
        // Past the last bonus scene the cycle restarts at bonus level 1. (Taking the first
        // bonus scene's build index here would only be right while that index is 1.)
        if (bonusStartIndex >= 0 && GetCurrentLevelBuildIndex(dataLevel) == tutorialStartIndex) dataLevel.level = 1;
        dataLevel.bonusLevelIndex = dataLevel.level;
      }
      break;
    }
    case LevelType::Bonus: {
      int last = static_cast<int>(bonusStepInterstitial.size()) - 1;
      // The index stops at the last entry, whose interval then repeats: {5, 3} gives 5, 3, 3 and
      // so on.
      dataLevel.bonusStepInterstitialIndex = std::min(dataLevel.bonusStepInterstitialIndex + 1, std::max(last, 0));
      dataLevel.levelCountToBonus =
          bonusStepInterstitial.empty() ? 0 : bonusStepInterstitial[static_cast<size_t>(dataLevel.bonusStepInterstitialIndex)];
      dataLevel.level = GetNextNormalLevel();
      dataLevel.levelType = LevelType::NormalLevel;
      break;
    }
    case LevelType::Tutorial: {
      // The sum is the scene after the current one: level 1 with a start of 3 gives 4, which
      // equals a levelStartIndex of 4, so normal level 1 follows.
      if (tutorialStartIndex < 0 || dataLevel.level + tutorialStartIndex - 1 + 1 == levelStartIndex) {
        dataLevel.level = 1;
        dataLevel.levelType = LevelType::NormalLevel;
      } else {
        --dataLevel.levelCountToBonus;
        ++dataLevel.level;
      }
      break;
    }
    default: throw std::out_of_range("levelType");
  }
  dataLevel.isKeyCollected = false;
  dataLevel.displayLevel += 1;
  if (playerDataManager) playerDataManager->SetDataLevel(dataLevel);
}

// Unreached levels come first: with 7 reached of 40, the answer is 8. After that, replays are
// drawn from listLevelRandom, which shrinks with each draw and is refilled once empty.
int GameManager::GetNextNormalLevel() {
  int m = playerDataManager ? playerDataManager->GetMaxLevelReached() : 1;
  int n = NumberOfNormalLevels();
  if (m + 1 <= n) return m + 1;
  if (listLevelRandom.empty())
    for (int i = loopLevelMin; i <= n; ++i) listLevelRandom.push_back(i);
  // The clamp keeps to existing levels: loopLevelMin 5 with three normal levels gives 3.
  if (listLevelRandom.empty()) return std::max(1, std::min(loopLevelMin, n));  // no replay range configured
  if (listLevelRandom.size() > 1) {
    auto it = std::find(listLevelRandom.begin(), listLevelRandom.end(), dataLevel.level);
    if (it != listLevelRandom.end()) listLevelRandom.erase(it);
  }
  int pos = engine::Random::Range(0, static_cast<int>(listLevelRandom.size()));
  int e = listLevelRandom[static_cast<size_t>(pos)];
  listLevelRandom.erase(listLevelRandom.begin() + pos);
  // The drawn value is shifted by one and wraps: in a range of 5 to 10, drawing 5 gives 6 and
  // drawing 10 gives 5.
  return e + 1 > n ? loopLevelMin : e + 1;
}

void GameManager::Revive() {
  gameStateController->ChangeState(GameState::REVIVE);
  OnRevive.Invoke();
}

void GameManager::Pause() {
  engine::Time::set_timeScale(0);
  if (uiController) uiController->EnableJoystick(Constants::MAIN_JOINSTICK, false);
}

// The joystick stays off in the lobby and on the end screen, even after a pause there.
void GameManager::Resume() {
  engine::Time::set_timeScale(1);
  auto state = static_cast<GameState>(gameStateController->GetCurrentState());
  if (state != GameState::LOBBY && state != GameState::END_GAME && uiController)
    uiController->EnableJoystick(Constants::MAIN_JOINSTICK, true);
}

void GameManager::ToggleMusic(bool isOn) {
  if (playerDataManager) playerDataManager->SetMusicSetting(isOn);
  if (SoundManager* sound = SoundManager::Instance()) sound->SettingMusic(isOn);
}

void GameManager::ToggleSound(bool isOn) {
  if (playerDataManager) playerDataManager->SetSoundSetting(isOn);
  if (SoundManager* sound = SoundManager::Instance()) sound->SettingFxSound(isOn);
}

void GameManager::OnKeyCollected() {
  if (!playerDataManager) return;
  // Only the flag changes in the stored record; dataLevel gets it too, so the running game agrees
  // with the save.
  DataLevel stored = playerDataManager->GetDataLevel();
  stored.isKeyCollected = true;
  playerDataManager->SetDataLevel(stored);
  dataLevel.isKeyCollected = true;
}

void GameManager::LoadBannerAds() {
  if (AdManager* ads = AdManager::Instance()) ads->ShowBanner(1);
}

bool GameManager::ShowInterAds(const std::string& placement) {
  AdManager* ads = AdManager::Instance();
  return ads && ads->ShowInterstitial(placement, 1);
}

bool GameManager::ShowInterAdsEndGame(const std::string& placement) { return ShowInterAds(placement); }

void GameManager::SpawnEffWin(engine::Transform* transPlayer) {
  if (!transPlayer) return;
  engine::Vector3 p = transPlayer->position();
  engine::Vector3 at{p.x, p.y + 8, p.z + 8};
  if (!engine::Exists(objFxWin)) {
    if (fxWinTemplate) engine::Instantiate(fxWinTemplate, at, engine::Quaternion::identity());
    return;
  }
  // Switching the effect off first makes SetActive(true) a real change even if it is still on from
  // an earlier win.
  objFxWin->SetActive(false);
  objFxWin->transform()->set_position(at);
  objFxWin->SetActive(true);
}

void GameManager::Update() {
  if (CurrentLevelManager()) gameStateController->Tick();
}

void GameManager::LateUpdate() {
  if (CurrentLevelManager()) gameStateController->LateTick();
}

void GameManager::FixedUpdate() {
  if (CurrentLevelManager()) gameStateController->PhysicsTick();
}

}  // namespace game
