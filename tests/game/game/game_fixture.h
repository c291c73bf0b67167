#pragma once
// A start scene in miniature: a game manager with its data store and the defaults of the
// design's examples (bonus scenes 1-2, tutorial 3, normal levels from 4).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"

namespace game::testing {

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Random::InitState(7);
    rt = std::make_unique<engine::Runtime>();
  }
  void TearDown() override {
    rt.reset();
    engine::PlayerPrefs::Close();
  }

  /// Builds the manager; `normalLevels` stands in for the scenes in the build.
  GameManager* MakeGameManager(int normalLevels, std::vector<int> bonusSteps = {5}) {
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("GameManager");
    pdm = go->AddComponent<PlayerDataManager>();
    gm = go->AddComponent<GameManager>();
    gm->playerDataManager = pdm;
    gm->bonusStepInterstitial = std::move(bonusSteps);
    gm->normalLevelCountOverride = normalLevels;
    rt->EndBuild(go);
    return gm;
  }

  /// Ends the current level the way play does: the level decides its result and ends,
  /// and whatever the game manager does at a level's end happens (a win moves the record).
  void EndLevel(LevelResult result) {
    if (!endingLevel) {
      rt->BeginBuild();
      auto* go = engine::GameObject::Create("EndingLevel");
      endingLevel = go->AddComponent<LevelManager>();
      rt->EndBuild(go);
      gm->OnLevelFinishedLoading(endingLevel);
    }
    endingLevel->result = LevelResult::NotDecided;
    endingLevel->EndGame(result);
  }
  void Win() { EndLevel(LevelResult::Win); }
  void Lose() { EndLevel(LevelResult::Lose); }
  int BuildIndex() { return gm->GetCurrentLevelBuildIndex(gm->GetDataLevel()); }

  engine::LogCapture log;
  std::unique_ptr<engine::Runtime> rt;
  GameManager* gm = nullptr;
  PlayerDataManager* pdm = nullptr;
  LevelManager* endingLevel = nullptr;  ///< the stand-in level Win and Lose end
};

}  // namespace game::testing
