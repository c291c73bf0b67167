/*
 * Carries out one `prefs` command against the PlayerPrefs store that is already open and answers
 * with a process exit code. RunPrefsTool checks the command and its argument count first, then
 * that a store is open, and only then reads or changes anything. Set parses the text for the named
 * type and touches the store only when the whole text is valid. After a change the unsaved count
 * decides whether the caller hears of a disk failure.
 */
#include "engine/storage/prefs_tool.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/storage/player_prefs.h"

namespace engine {
namespace {

constexpr const char* USAGE =
    "usage: prefs list\n"
    "       prefs get KEY\n"
    "       prefs set KEY int|float|text VALUE\n"
    "       prefs delete KEY\n";

const char* TypeName(PlayerPrefs::Type t) {
  switch (t) {
    case PlayerPrefs::Type::Int: return "int";
    case PlayerPrefs::Type::Float: return "float";
    case PlayerPrefs::Type::String: return "text";
  }
  return "text";
}

// One entry a line, whatever the key or value holds.
std::string Escape(const std::string& s) {
  std::string o;
  o.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\t': o += "\\t"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\\': o += "\\\\"; break;
      default: o += c;
    }
  }
  return o;
}

int Usage(std::ostream& err) {
  err << USAGE;
  return 2;
}

// Returns 0 once the value is handed to PlayerPrefs, or 2 with the reason on err and the stored
// value unchanged.
int Set(const std::string& key, const std::string& type, const std::string& value, std::ostream& err) {
  if (type == "int") {
    int v = 0;
    // from_chars refuses a leading '+', which people do type.
    const char* first = value.data() + (value.size() > 1 && value[0] == '+' && value[1] != '-');
    auto r = std::from_chars(first, value.data() + value.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
      err << "prefs: " << value << " is out of the int range\n";
      return 2;
    }
    // The end pointer must reach the end of the text, or "12abc" would be stored as 12.
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) {
      err << "prefs: \"" << value << "\" is not an integer\n";
      return 2;
    }
    PlayerPrefs::SetInt(key, v);
  } else if (type == "float") {
    // strtof takes the same forms a user would type (1e3, .5); the whole text must be the number.
    errno = 0;
    char* end = nullptr;
    float v = value.empty() ? 0.0f : std::strtof(value.c_str(), &end);
    // strtof skips leading blanks by itself, so " 5" has to be refused by looking at the first
    // character.
    if (value.empty() || end != value.c_str() + value.size() || std::isspace(static_cast<unsigned char>(value[0]))) {
      err << "prefs: \"" << value << "\" is not a number\n";
      return 2;
    }
    // strtof accepts "inf" and "nan" as words, which isfinite turns away. ERANGE catches numbers
    // such as 1e50 that do not fit a float.
    if (!std::isfinite(v) || errno == ERANGE) {
      err << "prefs: " << value << " is not a finite float\n";
      return 2;
    }
    PlayerPrefs::SetFloat(key, v);
  } else if (type == "text") {
    PlayerPrefs::SetString(key, value);
  } else {
    err << "prefs: unknown type \"" << type << "\" (use int, float or text)\n";
    return 2;
  }
  return 0;
}

}  // namespace

int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err);
  const std::string& cmd = args[0];
  const size_t n = args.size();
  // Fixing the argument count here keeps the later args[1] to args[3] in range.
  if (!(cmd == "list" && n == 1) && !(cmd == "get" && n == 2) && !(cmd == "set" && n == 4) &&
      !(cmd == "delete" && n == 2))
    return Usage(err);
  if (!PlayerPrefs::IsOpen()) {
    err << "prefs: no prefs store is open\n";
    return 2;
  }

  if (cmd == "list") {
    for (auto& e : PlayerPrefs::List()) out << Escape(e.key) << '\t' << TypeName(e.type) << '\t' << Escape(e.text) << '\n';
    return 0;
  }
  if (cmd == "get") {
    // Searching the list tells an absent key from a stored value equal to a default, and gives the
    // text without knowing its type.
    for (auto& e : PlayerPrefs::List()) {
      if (e.key == args[1]) {
        out << e.text << '\n';
        return 0;
      }
    }
    err << "prefs: no key \"" << args[1] << "\"\n";
    return 1;
  }
  int rc = 0;
  if (cmd == "set") {
    rc = Set(args[1], args[2], args[3], err);
  } else {
    PlayerPrefs::DeleteKey(args[1]);
  }
  // A refused set changed nothing, so its code 2 is kept. The count covers the whole store, so a
  // write that failed earlier also gives 3.
  if (rc == 0 && PlayerPrefsUnsavedCount() > 0) {
    err << "prefs: " << PlayerPrefs::LastError() << '\n';
    return 3;
  }
  return rc;
}

}  // namespace engine
