#pragma once
// Running the built executable from a test: its output, exit status and event log.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

struct Result {
  int status = -1;
  std::string out;  ///< stdout and stderr together
};

/// Runs the game with `args`; `timeout` turns a run that never ends into a failure (status
/// 124) instead of a stuck suite.
inline Result RunGame(const std::string& args, int timeoutSeconds = 300) {
  std::string cmd =
      "timeout " + std::to_string(timeoutSeconds) + " " + std::string(HH_BINARY_DIR) + "/hidehunt " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<nlohmann::json> Events(const std::filesystem::path& p) {
  std::vector<nlohmann::json> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

/// A copy of the shipped content whose level maps all last `seconds` of play, so levels end
/// by their timer within a short run.
inline void CopyContentWithLevelTime(const std::filesystem::path& to, int seconds) {
  namespace fs = std::filesystem;
  fs::copy(HH_CONTENT_DIR, to, fs::copy_options::recursive);
  for (auto& e : fs::directory_iterator(to / "levels")) {
    if (e.path().extension() != ".map") continue;
    std::ifstream in(e.path());
    std::string text, line;
    while (std::getline(in, line)) text += (line.rfind("time:", 0) == 0 ? "time: " + std::to_string(seconds) : line) + "\n";
    in.close();
    std::ofstream(e.path()) << text;
  }
}

}  // namespace scenario
