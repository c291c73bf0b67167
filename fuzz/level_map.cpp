// Level maps as a level author could get them wrong: parsed and checked as `levels check`
// does, and a map that passes is built as a scene the way the game loads it.
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "fuzz_support.h"
#include "game/game/content_registration.h"
#include "game/game/level_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::PlayerPrefs::OpenInMemory();
    game::RegisterGameContent();
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  game::LevelMap map;
  std::vector<game::LevelMapError> errors;
  bool ok = game::LevelMapParser::Parse(text, map, errors);
  game::LevelMapParser::Format("fuzz.map", errors);
  if (!ok) return 0;
  game::LevelMapParser::ToScene(map);
  engine::LogCapture quiet;
  engine::Runtime rt;
  engine::ContentDatabase db;
  if (!db.Open(hhfuzz::ContentRoot().string())) return 0;
  hhfuzz::WriteInput("levels/fuzz.map", data, size);
  engine::SceneManager::LoadScene(1);
  return 0;
}
