// Level maps as a level author could get them wrong: parsed and checked as `levels check`
// does, and a map that passes is built as a scene the way the game loads it.
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  // What a map that passes the check promises the game; a broken promise is a finding.
  auto broken = [&](const char* what) {
    std::fprintf(stderr, "level_map: a map that passes the check has %s\n", what);
    std::abort();
  };
  if (!std::isfinite(map.time) || map.time <= 0) broken("a time that is not a positive number");
  if (!std::isfinite(map.cell) || map.cell <= 0) broken("a cell size that is not a positive number");
  long long monsters = 0, others = 0;
  for (auto& [role, count] : map.groups) {
    if (count < 0) broken("a negative group count");
    (role == game::Role::Monster ? monsters : others) += count;
  }
  if (monsters < 1 || others < 1) broken("no monster or no human side");
  game::LevelMapParser::ToScene(map);
  engine::LogCapture quiet;
  engine::Runtime rt;
  engine::ContentDatabase db;
  if (!db.Open(hhfuzz::ContentRoot().string())) return 0;
  hhfuzz::WriteInput("levels/fuzz.map", data, size);
  engine::SceneManager::LoadScene(1);
  return 0;
}
