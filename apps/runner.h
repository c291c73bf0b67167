#pragma once
#include <cstdint>
#include <string>

namespace hidehunt {

struct RunOptions {
  bool headless = false;
  uint64_t seed = 1;
  std::string dataDir;
  std::string scriptPath;
  bool autoplay = false;
  double maxSeconds = -1;  ///< game seconds; negative = no limit
  int levels = -1;         ///< level results; negative = no limit
  std::string eventsPath;
  std::string screenshotPath;
  double screenshotAt = 0;
  bool summary = false;
  std::string contentDir;
  std::string settingsPath;  ///< --settings: members replacing content/settings.json's
  float frameTime = 1.0f / 60.0f;
  int width = 1280;   ///< window or screenshot size, pixels
  int height = 720;
};

/// Runs the game headless; answers the process exit status.
int RunGame(const RunOptions& options);

/// Opens the preference store under `dataDir`; on failure prints why and answers false.
bool OpenPrefs(const std::string& dataDir, bool fallBackToMemory);

}  // namespace hidehunt
