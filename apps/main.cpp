// hidehunt: the game's executable. A window when there is a display (later), headless runs
// for tests and bots, and the save inspector.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/player_prefs.h"
#include "engine/storage/prefs_tool.h"
#include "game/game/level_map.h"
#include "runner.h"

namespace {

// Printed whole on stdout for --help and -h, which exit 0; BadArgs only points to it, on stderr.
// The parser in main does not read this text, so a new option has to be added in both places. The
// exit codes in its last line are a promise to calling scripts: BadArgs and CheckLevels return the
// 2, RunGame the rest.
const char* kUsage =
    "usage: hidehunt [--headless] [--seed N] [--data-dir DIR] [--script FILE | --autoplay]\n"
    "                [--max-seconds S] [--levels N] [--events FILE] [--screenshot FILE --at S]\n"
    "                [--size WxH] [--settings FILE] [--content DIR] [--summary]\n"
    "       hidehunt [--data-dir DIR] prefs list | get KEY | set KEY int|float|text VALUE | delete KEY\n"
    "       hidehunt levels check FILE...\n"
    "\n"
    "  --headless        run without a window (fixed 1/60 s frames)\n"
    "  --seed N          seed of the game's random generator (default 1)\n"
    "  --data-dir DIR    where the save file and caches live (default: the XDG data folder)\n"
    "  --script FILE     run the commands of FILE, one a line: wait S, until STATE [S], start,\n"
    "                    tap PATH, stick H V, look DX DY, release, screenshot FILE, quit\n"
    "  --autoplay        the built-in player bot plays level after level\n"
    "  --max-seconds S   stop after S seconds of game time\n"
    "  --levels N        stop after N level results\n"
    "  --events FILE     write the event log (one JSON object a line) to FILE\n"
    "  --screenshot FILE --at S   render the frame at game second S to a PNG and exit\n"
    "  --size WxH        the window's first size and the screenshots' size (default 1280x720)\n"
    "  --settings FILE   a JSON object whose members replace those of content/settings.json\n"
    "  --summary         print a short summary when the run ends\n"
    "  --content DIR     content folder (default: the one the game was built with)\n"
    "  --help            this text\n"
    "A headless run with neither a script, autoplay nor a limit stops after 30 s of game time.\n"
    "Exit status: 0 clean run, 1 a script step failed, 2 bad arguments or content.\n";

/// Validates level maps as the build does; errors as "file:line:col: message".
int CheckLevels(const std::vector<std::string>& files) {
  // Counts refused files instead of stopping at the first, so one run reports on every file named.
  int bad = 0;
  // Far above the largest grid a map may hold; a device such as /dev/zero never ends.
  constexpr size_t MAX_MAP_BYTES = 16u << 20;
  for (const auto& f : files) {
    std::error_code ec;
    std::ifstream in(f, std::ios::binary);
    // A directory is tested for by itself because on some platforms opening one as a stream
    // succeeds and only reading fails. The error_code overload keeps a missing path from throwing;
    // the stream test then catches it.
    if (std::filesystem::is_directory(f, ec) || !in) {
      std::fprintf(stderr, "%s:1:1: cannot read the file\n", f.c_str());
      ++bad;
      continue;
    }
    // One byte more than the limit, so that a file of exactly 16777216 bytes passes while a longer
    // one fills the buffer to 16777217 and is refused without being read further.
    std::string text(MAX_MAP_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > MAX_MAP_BYTES) {
      std::fprintf(stderr, "%s:1:1: the file is larger than %zu MiB, too large for a level map\n", f.c_str(),
                   MAX_MAP_BYTES >> 20);
      ++bad;
      continue;
    }
    game::LevelMap map;
    std::vector<game::LevelMapError> errors;
    if (!game::LevelMapParser::Parse(text, map, errors)) {
      std::fputs(game::LevelMapParser::Format(f, errors).c_str(), stderr);
      ++bad;
    }
  }
  return bad ? 2 : 0;
}

// Returns the exit status, so that main can report and leave in one statement.
int BadArgs(const std::string& msg) {
  std::fprintf(stderr, "hidehunt: %s\n(see hidehunt --help)\n", msg.c_str());
  return 2;
}

// Accepts the text only if strtod consumed all of it: "1.5" passes, "1.5s" does not, and "1e999"
// overflows to infinity and is refused. The result is written even on failure, so callers must not
// go on with it after false.
bool ParseDouble(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // "nan" would make a limit that is never reached.
  return !s.empty() && end && *end == 0 && std::isfinite(out);
}

bool ParseInt(const std::string& s, long long& out) {
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a leftover ERANGE would refuse a good
  // number.
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end && *end == 0 && errno != ERANGE;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  hidehunt::RunOptions opt;
  opt.contentDir = HH_CONTENT_DIR;
  bool sawScreenshotAt = false;
  // Options are read left to right and a repeated one replaces the earlier value. The words prefs
  // and levels take all the arguments after them, so --data-dir must come before prefs to have an
  // effect.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index past the value, so the value is not read again as an option. The
    // next argument is taken whatever it looks like, even with leading dashes.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--has-window") {
      // ./run asks before opening a window: a display must be named.
      const char* d = std::getenv("DISPLAY");
      const char* w = std::getenv("WAYLAND_DISPLAY");
      // A variable that is set but empty counts as no display. The answer is the exit status: 0
      // for yes.
      return (d && *d) || (w && *w) ? 0 : 1;
    } else if (a == "--seed") {
      long long n;
      if (!value(v) || !ParseInt(v, n) || n < 0) return BadArgs("--seed needs a whole number >= 0");
      opt.seed = static_cast<uint64_t>(n);
    } else if (a == "--data-dir") {
      if (!value(opt.dataDir) || opt.dataDir.empty()) return BadArgs("--data-dir needs a folder");
    } else if (a == "--script") {
      if (!value(opt.scriptPath)) return BadArgs("--script needs a file");
    } else if (a == "--autoplay") {
      opt.autoplay = true;
    } else if (a == "--max-seconds") {
      // Negative numbers are refused because RunGame takes a negative limit as none. Zero is a
      // real limit and ends the run after its first frame.
      if (!value(v) || !ParseDouble(v, opt.maxSeconds) || opt.maxSeconds < 0)
        return BadArgs("--max-seconds needs a number of seconds >= 0");
    } else if (a == "--levels") {
      long long n;
      // The upper bound keeps the cast to int below from changing the number.
      if (!value(v) || !ParseInt(v, n) || n < 0 || n > INT32_MAX) return BadArgs("--levels needs a whole number >= 0");
      opt.levels = static_cast<int>(n);
    } else if (a == "--events") {
      if (!value(opt.eventsPath)) return BadArgs("--events needs a file");
    } else if (a == "--screenshot") {
      if (!value(opt.screenshotPath)) return BadArgs("--screenshot needs a file");
    } else if (a == "--at") {
      if (!value(v) || !ParseDouble(v, opt.screenshotAt) || opt.screenshotAt < 0)
        return BadArgs("--at needs a number of seconds >= 0");
      sawScreenshotAt = true;
    } else if (a == "--size") {
      // WxH, each 16..8192 as the renderer accepts.
      long long w = 0, h = 0;
      // A missing value and a missing x both end as npos and share one message. "1280x720" splits
      // at index 4 into "1280" and "720"; "1280x" leaves an empty height, which ParseInt refuses.
      size_t x = value(v) ? v.find('x') : std::string::npos;
      if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 16 || h < 16 ||
          w > 8192 || h > 8192)
        return BadArgs("--size needs WIDTHxHEIGHT in pixels, each 16..8192 (such as 1280x720)");
      opt.width = static_cast<int>(w);
      opt.height = static_cast<int>(h);
    } else if (a == "--summary") {
      opt.summary = true;
    } else if (a == "--settings") {
      if (!value(opt.settingsPath) || opt.settingsPath.empty()) return BadArgs("--settings needs a JSON file");
    } else if (a == "--content") {
      if (!value(opt.contentDir)) return BadArgs("--content needs a folder");
    } else if (a == "prefs") {
      // No fallback to memory here: edits to an in-memory store would vanish on exit while seeming
      // to succeed.
      if (!hidehunt::OpenPrefs(opt.dataDir, false)) return 2;
      std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
      int rc = engine::RunPrefsTool(rest, std::cout, std::cerr);
      engine::PlayerPrefs::Close();
      return rc;
    } else if (a == "levels") {
      if (i + 1 >= args.size() || args[i + 1] != "check") return BadArgs("usage: hidehunt levels check FILE...");
      // The test above proved that two words are there, so this start is at most the end of args.
      std::vector<std::string> files(args.begin() + static_cast<long>(i) + 2, args.end());
      if (files.empty()) return BadArgs("levels check needs at least one map file");
      return CheckLevels(files);
    } else {
      return BadArgs("unknown argument '" + a + "'");
    }
  }
  // Checks on combinations wait until all arguments are read, since options may come in any order.
  if (!opt.scriptPath.empty() && opt.autoplay) return BadArgs("--script and --autoplay cannot be used together");
  if (sawScreenshotAt && opt.screenshotPath.empty()) return BadArgs("--at goes with --screenshot");
  if (!opt.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "hidehunt: no display; running headless (use --headless to say so)\n");
    // Set before RunGame, which chooses window or offscreen drawing by this flag and gives a plain
    // headless run its 30 s limit.
    opt.headless = true;
  }
  if (!opt.screenshotPath.empty() && !sawScreenshotAt) return BadArgs("--screenshot needs --at S");
  return hidehunt::RunGame(opt);
}
