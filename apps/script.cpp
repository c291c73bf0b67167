/*
 * Turns a script file into a list of typed commands, reading the whole text under a size bound
 * before looking at any line. Each line then loses its comment, is split into words, and is
 * matched on its first word, which fixes the word count and which fields get filled. The first bad
 * line ends the parse, so a caller gets either the full list or an error, and no command runs
 * here.
 */
#include "script.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hidehunt {
namespace {
// Accepts only a token that is a number to its last character: "1.5x" stops at used = 3 of 4 and
// is refused. `out` may already be overwritten when the answer is false.
bool ParseFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // "nan" and "inf" parse, but a wait or timeout of either never ends.
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    // std::stof throws both for text with no number and for a value outside float's range.
    return false;
  }
}
}  // namespace

std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& path, std::string& error) {
  std::error_code ec;
  // With `ec` this does not throw; a missing path answers false and is reported by the open below.
  if (std::filesystem::is_directory(path, ec)) {
    error = "script " + path + " is a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read script file " + path;
    return std::nullopt;
  }
  // Read at most MAX_SCRIPT_BYTES: a device such as /dev/zero never ends.
  std::string text(MAX_SCRIPT_BYTES + 1, '\0');
  // A file shorter than the buffer sets eofbit and failbit, which is normal here, so gcount gives
  // the length and only bad() counts as an error.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    error = "cannot read script file " + path;
    return std::nullopt;
  }
  if (text.size() > MAX_SCRIPT_BYTES) {
    error = "script " + path + " is larger than " + std::to_string(MAX_SCRIPT_BYTES / 1024) + " KiB";
    return std::nullopt;
  }
  if (text.find('\0') != std::string::npos) {
    error = "script " + path + " is not text (it holds NUL bytes)";
    return std::nullopt;
  }
  std::istringstream lines(text);
  std::vector<ScriptCommand> out;
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    // The cut falls at the first '#' even inside a word, so "tap a#b" becomes "tap a".
    if (auto hash = line.find('#'); hash != std::string::npos) line = line.substr(0, hash);
    std::istringstream ss(line);
    std::vector<std::string> w;
    // Splitting on whitespace also drops the '\r' of CRLF lines; there is no quoting, so an
    // argument can't hold a space.
    for (std::string t; ss >> t;) w.push_back(t);
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = n;
    auto fail = [&](const std::string& msg) {
      error = path + ":" + std::to_string(n) + ": " + msg;
      return std::nullopt;
    };
    const std::string& cmd = w[0];
    if (cmd == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      if (w.size() != 2 || !ParseFloat(w[1], c.a) || c.a < 0) return fail("usage: wait SECONDS");
    } else if (cmd == "until") {
      c.kind = ScriptCommand::Kind::Until;
      if (w.size() < 2 || w.size() > 3) return fail("usage: until STATE [SECONDS]");
      c.text = w[1];
      if (w.size() == 3) {
        if (!ParseFloat(w[2], c.a) || c.a < 0) return fail("usage: until STATE [SECONDS]");
        // Keeps "until X 0" distinct from "until X", since both leave `a` at 0.
        c.hasTimeout = true;
      }
    } else if (cmd == "start") {
      c.kind = ScriptCommand::Kind::Start;
      if (w.size() != 1) return fail("usage: start");
    } else if (cmd == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      if (w.size() != 2) return fail("usage: tap PATH");
      c.text = w[1];
    } else if (cmd == "stick") {
      c.kind = ScriptCommand::Kind::Stick;
      if (w.size() != 3 || !ParseFloat(w[1], c.a) || !ParseFloat(w[2], c.b)) return fail("usage: stick H V");
    } else if (cmd == "look") {
      c.kind = ScriptCommand::Kind::Look;
      if (w.size() != 3 || !ParseFloat(w[1], c.a) || !ParseFloat(w[2], c.b)) return fail("usage: look DX DY");
    } else if (cmd == "release") {
      c.kind = ScriptCommand::Kind::Release;
      if (w.size() != 1) return fail("usage: release");
    } else if (cmd == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      if (w.size() != 2) return fail("usage: screenshot FILE");
      c.text = w[1];
    } else if (cmd == "clock") {
      // Moves the local clock of the time-based rules (wheel, daily gift) on without waiting.
      c.kind = ScriptCommand::Kind::Clock;
      bool ok = w.size() == 2;
      if (ok) {
        try {
          size_t used = 0;
          c.seconds = std::stoll(w[1], &used);
          // The limit is 3,162,240,000, past a 32-bit int, hence the LL. "12.5" fails because
          // stoll uses only 2 of its 4 characters.
          ok = used == w[1].size() && c.seconds >= 0 && c.seconds <= 100LL * 366 * 86400;
        } catch (...) {
          ok = false;
        }
      }
      if (!ok) return fail("usage: clock SECONDS (0 to 100 years)");
    } else if (cmd == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
      if (w.size() != 1) return fail("usage: quit");
    } else {
      return fail("unknown script command '" + cmd + "'");
    }
    out.push_back(c);
  }
  // An empty or comment-only script succeeds with an empty list.
  return out;
}

}  // namespace hidehunt
