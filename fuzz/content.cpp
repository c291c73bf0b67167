// Content files as a modder or a broken checkout could leave them, built the way the game
// builds them. HH_FUZZ_KIND picks the file: 1 a template, 2 a scene, 3 a data asset.
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "fuzz_support.h"
#include "game/game/content_registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    engine::PlayerPrefs::OpenInMemory();
    game::RegisterGameContent();
    return true;
  }();
  (void)ready;
  engine::LogCapture quiet;
  engine::Runtime rt;
  engine::ContentDatabase db;
  std::string error;
  if (!db.Open(hhfuzz::ContentRoot().string(), &error)) return 0;
#if HH_FUZZ_KIND == 1
  hhfuzz::WriteInput("templates/fuzz.json", data, size);
  if (const engine::Prefab* p = db.GetTemplate("fuzz")) engine::Instantiate(p);
#elif HH_FUZZ_KIND == 2
  hhfuzz::WriteInput("scenes/fuzz.json", data, size);
  engine::SceneManager::LoadScene(0);
#elif HH_FUZZ_KIND == 3
  hhfuzz::WriteInput("data/fuzz.json", data, size);
  db.GetAssetRaw("fuzz", typeid(void));
#else
#error "HH_FUZZ_KIND must be 1, 2 or 3"
#endif
  return 0;
}
