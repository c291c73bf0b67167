#pragma once
// The start of a shipped normal level for tests that play one headless: a fresh in-memory save
// naming the level, a new runtime seeded, the game's content opened and the start scene loaded.
// The caller then steps the runtime until play begins.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/player_data/player_data_manager.h"

namespace test_support {

/// False (with a failure added) when the content does not open.
inline bool BeginNormalLevel(std::optional<engine::Runtime>& rt, engine::ContentDatabase& db, int level,
                             uint32_t seed) {
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  game::DataLevel data;
  data.level = level;
  data.levelType = game::LevelType::NormalLevel;
  data.levelCountToBonus = 5;
  data.bonusStepInterstitialIndex = 0;
  data.displayLevel = 2;
  engine::PlayerPrefs::SetString(std::string(game::PlayerDataManager::KEY_DATA_LEVEL), engine::JsonUtility::ToJson(data));
  rt.emplace();
  engine::Random::InitState(seed);
  game::RegisterGameContent();
  std::string error;
  if (!db.Open(HH_CONTENT_DIR, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  engine::Input::Reset();
  engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);
  return true;
}

}  // namespace test_support
