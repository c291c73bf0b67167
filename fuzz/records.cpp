// Stored records ("DataLevel", "Stats") as a damaged or hand-edited save could hold them,
// read by the start scene's managers and used as a boot and a won level use them.
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "fuzz_support.h"
#include "game/game/game_manager.h"
#include "game/game/level_difficulty.h"
#include "game/player_data/player_data_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::PlayerPrefs::OpenInMemory();
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  engine::PlayerPrefs::DeleteAll();
  engine::PlayerPrefs::SetString("DataLevel", text);
  engine::PlayerPrefs::SetString("Stats", text);
  engine::LogCapture quiet;
  {
    engine::Runtime rt;
    rt.BeginBuild();
    auto* go = engine::GameObject::Create("GameManager");
    auto* pdm = go->AddComponent<game::PlayerDataManager>();
    auto* gm = go->AddComponent<game::GameManager>();
    gm->playerDataManager = pdm;
    gm->normalLevelCountOverride = 10;
    rt.EndBuild(go);
    gm->GetCurrentLevelBuildIndex(gm->GetDataLevel());
    if (game::LevelStats::currentDifficultyLevel) game::LevelStats::currentDifficultyLevel();
    gm->IncreaseLevel();
    gm->GetCurrentLevelBuildIndex(gm->GetDataLevel());
  }
  game::Stats stats = game::PlayerDataManager::GetStats();
  for (auto t : {game::Stats::Type::Speed, game::Stats::Type::AtkSpeed, game::Stats::Type::Size}) stats.GetValue(t);
  stats.Upgrade(game::Stats::Type::Speed);
  return 0;
}
