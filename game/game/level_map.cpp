/*
 * Turns a text level map into a scene description. Parse reads header lines up to "---", takes the
 * rest as the grid, and gathers errors with line and column instead of stopping at the first;
 * checks that need the whole grid, on devices, spawns and reachability, run once the rows are
 * stored. ToScene then writes floors, walls, props, markers, devices and the level controller as
 * JSON. It reports no errors itself and relies on what Parse has checked. Row 0 is the north edge:
 * rows run toward -z and columns toward +x, centred on the origin.
 */
#include "game/game/level_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <sstream>

namespace game {
namespace {

using Json = nlohmann::ordered_json;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  // Nothing but blanks: without this test the substr below would start at npos and throw.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The whole string must be used up, so "12s" fails at the "s". `out` is written even on failure;
// callers read into a local and store it after success.
bool ParseNumber(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  // strtof reads "inf" and "nan", and turns 1e39 into infinity: none of them is a length.
  return !s.empty() && end && *end == 0 && std::isfinite(out);
}

// Reads a whole count; false past `max` rather than letting it wrap.
bool ParseCount(const std::string& s, long long max, int& out) {
  // Digits alone are accepted, so signs and decimals fail. The length cap keeps stoll from
  // throwing on a number too long for it.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12) return false;
  long long v = std::stoll(s);
  // Tested before the cast: 4294967297 would wrap to 1 in a 32-bit int and look like a valid
  // count.
  if (v > max) return false;
  out = static_cast<int>(v);
  return true;
}

// Stream output drops trailing zeros, so 60 reads "60" in a message where std::to_string would
// give "60.000000".
std::string Number(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Every device must be whole where it stands: holes in pairs with floor to land on, each
// portal with one ambusher or teaser beside it to hide behind its doors, and each of those
// beside exactly one portal.
void CheckDevices(const LevelMap& map, std::vector<LevelMapError>& errors) {
  for (auto& s : map.spots) {
    if (s.symbol != 'X' && s.symbol != 'A' && s.symbol != 'Y') continue;
    const bool portal = s.symbol == 'X';
    // The test runs from both sides because one side can look right alone: in "XAX" each portal
    // finds one ambusher, and the sharing shows up only from the 'A'.
    const std::vector<std::pair<int, int>> found = portal ? map.Beside(s.row, s.column, "AY") : map.Beside(s.row, s.column, "X");
    const std::string what = portal ? "portal 'X'" : std::string(s.symbol == 'A' ? "ambusher 'A'" : "teaser 'Y'");
    if (found.empty())
      errors.push_back({s.line, s.column + 1,
                        portal ? what + " has no hiding spot: no ambusher 'A' or teaser 'Y' beside it"
                               : what + " is outside a portal: it needs a portal 'X' beside it"});
    else if (found.size() > 1)
      errors.push_back({s.line, s.column + 1,
                        portal ? what + " has " + std::to_string(found.size()) + " ambushers or teasers beside it; one hides behind a portal"
                               : what + " has " + std::to_string(found.size()) + " portals beside it; it hides behind exactly one"});
  }
  // Indexed by the digit itself. List 0 stays empty because hole digits start at '1'.
  std::vector<std::vector<const LevelMapSpot*>> holes(10);
  for (auto& s : map.spots)
    if (LevelMap::IsHole(s.symbol)) holes[static_cast<size_t>(s.symbol - '0')].push_back(&s);
  for (auto& pair : holes) {
    if (pair.empty()) continue;
    const LevelMapSpot& first = *pair.front();
    std::string name = std::string("hole '") + first.symbol + "'";
    if (pair.size() == 1)
      errors.push_back({first.line, first.column + 1, name + " has no partner: each hole digit appears exactly twice"});
    // From the third hole on, each surplus one is reported at its own place; the first two count
    // as the pair.
    for (size_t i = 2; i < pair.size(); ++i)
      errors.push_back({pair[i]->line, pair[i]->column + 1,
                        name + " appears " + std::to_string(pair.size()) + " times: each hole digit appears exactly twice"});
    for (const LevelMapSpot* h : pair) {
      int r = 0, c = 0;
      // ToScene calls LandingCell again without testing the result, so a hole with nowhere to land
      // has to be refused here.
      if (!map.LandingCell(h->row, h->column, r, c))
        errors.push_back({h->line, h->column + 1, name + " has no free floor beside it to land on"});
    }
  }
}

// The comma expressions store the value and return success in one step. Matching is
// case-sensitive, and `out` stays untouched on failure.
bool ParseBool(const std::string& s, bool& out) {
  if (s == "true" || s == "yes") return out = true, true;
  if (s == "false" || s == "no") return out = false, true;
  return false;
}

// The symbols a grid may hold. A new one also needs a name in SpotName, and counts as walkable
// unless IsWalkable excludes it.
const char* kSymbols = "#. _SoTBGKPIRHDW123456789~FXAY";

// These names serve both as the start of object names and as the "kind" of a LevelMarker, so
// changing one changes the data of the scene.
const char* SpotName(char c) {
  switch (c) {
    case 'S': return "Spawn";
    case 'o': return "Crate";
    case 'T': return "Pillar";
    case 'B': return "Pot";
    case 'G': return "Gold";
    case 'K': return "Key";
    case 'P': return "Speed";
    case 'I': return "Invisible";
    case 'R': return "ReduceDetectRange";
    case 'H': return "Stealth";
    case 'D': return "Shield";
    case 'W': return "WeaponPicker";
    case '~': return "Puddle";
    case 'F': return "Fire";
    case 'X': return "Portal";
    case 'A': return "Ambusher";
    case 'Y': return "Teaser";
    default:
      return c >= '1' && c <= '9' ? "Hole" : "Spot";
  }
}

// Positions, scales and rotations of objects are written as arrays; vectors inside component
// fields are written with VecObj, as x, y and z members.
Json Vec(engine::Vector3 v) { return Json::array({v.x, v.y, v.z}); }
Json VecObj(engine::Vector3 v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

Json Rgb(float r, float g, float b) { return Json{{"r", r}, {"g", g}, {"b", b}, {"a", 1.0f}}; }

Json Renderer(const char* primitive, const Json& colour) {
  return Json{{"type", "MeshRenderer"}, {"fields", {{"primitive", primitive}, {"color", colour}}}};
}

Json Box(const std::string& name, engine::Vector3 centre, engine::Vector3 size, bool walkable, int layer,
         const Json& colour, const std::string& tag = "", const char* primitive = "Cube") {
  Json o{{"name", name}, {"position", Vec(centre)}, {"scale", Vec(size)}};
  // Tag and layer are written only when set, which keeps ordinary boxes short.
  if (!tag.empty()) o["tag"] = tag;
  if (layer) o["layer"] = layer;
  // Collider and navigation source keep unit size because the object's scale carries the real
  // dimensions; giving the size in both places would apply it twice.
  o["components"] = Json::array({
      Json{{"type", "BoxCollider"}, {"fields", {{"size", VecObj({1, 1, 1})}}}},
      Json{{"type", "NavMeshSource"}, {"fields", {{"size", VecObj({1, 1, 1})}, {"walkable", walkable}}}},
      Renderer(primitive, colour),
  });
  return o;
}

}  // namespace

// Walls, crates, pillars, pots and the two kinds of cell without floor block the way. Everything
// else counts as walkable, including holes, fire and portals.
bool LevelMap::IsWalkable(char c) { return c != '#' && c != ' ' && c != '_' && c != 'o' && c != 'T' && c != 'B'; }

bool LevelMap::IsHole(char c) { return c >= '1' && c <= '9'; }

// Looks at the four direct neighbours, skipping those outside the grid, and returns matches in the
// order down, up, right, left.
std::vector<std::pair<int, int>> LevelMap::Beside(int row, int column, const char* symbols) const {
  std::vector<std::pair<int, int>> out;
  static const int dr[4] = {1, -1, 0, 0}, dc[4] = {0, 0, 1, -1};
  for (int k = 0; k < 4; ++k) {
    int r = row + dr[k], c = column + dc[k];
    if (r < 0 || c < 0 || r >= Height() || c >= Width()) continue;
    char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
    // strchr also finds the terminating zero of the list, so a zero character has to be ruled out
    // first.
    if (ch && std::strchr(symbols, ch)) out.emplace_back(r, c);
  }
  return out;
}

bool LevelMap::LandingCell(int row, int column, int& outRow, int& outColumn) const {
  // Down the grid first, then up, right, left: the first floor cell that is no device.
  static const int dr[4] = {1, -1, 0, 0}, dc[4] = {0, 0, 1, -1};
  for (int k = 0; k < 4; ++k) {
    int r = row + dr[k], c = column + dc[k];
    if (r < 0 || c < 0 || r >= Height() || c >= Width()) continue;
    char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
    if (!IsWalkable(ch) || IsHole(ch) || ch == 'F' || ch == '~') continue;
    outRow = r;
    outColumn = c;
    return true;
  }
  // The outputs are left untouched here, which lets ToScene preload them with the hole's own cell.
  return false;
}

int LevelMap::CharacterCount() const {
  int n = 0;
  for (auto& g : groups) n += g.second;
  return n;
}

// Centres the grid on the origin. With 5 columns and cell 2, column 0 lies at x = -4 and column 2
// at 0; with 4 columns, column 0 lies at -3. With 3 rows, row 0 lies at z = 2.
engine::Vector3 LevelMap::CellCentre(int row, int column) const {
  float x = (static_cast<float>(column) - (Width() - 1) * 0.5f) * cell;
  float z = ((Height() - 1) * 0.5f - static_cast<float>(row)) * cell;
  return {x, 0, z};
}

float LevelMap::OpenFacing(int row, int column) const {
  // Eight headings, north (+z, up the grid) first and then clockwise; a tie keeps the
  // earlier one, so a spawn in the open faces north as before.
  static const int dr[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  static const int dc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  // Cells outside the grid count as blocked, which also ends the walk below at the edge.
  auto open = [&](int r, int c) {
    return r >= 0 && c >= 0 && r < Height() && c < Width() && IsWalkable(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  };
  int best = 0;
  // Below any real run, so north is taken first even when a spawn is closed in on all sides and
  // every run is 0.
  float bestRun = -1;
  for (int k = 0; k < 8; ++k) {
    int steps = 0;
    for (int r = row + dr[k], c = column + dc[k]; open(r, c); r += dr[k], c += dc[k]) {
      // A diagonal squeezing between two blocked cells is no view.
      if (dr[k] && dc[k] && !open(r - dr[k], c) && !open(r, c - dc[k])) break;
      ++steps;
    }
    // Measured in cell widths: three diagonal steps make about 4.24 and beat four straight ones.
    float run = static_cast<float>(steps) * (dr[k] && dc[k] ? 1.41421356f : 1.0f);
    // The small margin keeps rounding from replacing an earlier heading by one of equal length.
    if (run > bestRun + 1e-3f) {
      bestRun = run;
      best = k;
    }
  }
  // The table goes clockwise in steps of 45 degrees, so index 2, east, gives 90.
  return 45.0f * static_cast<float>(best);
}

// Returns true when no error was found. The map is filled as far as reading got even on failure,
// so a caller must not use it without testing the result.
bool LevelMapParser::Parse(const std::string& text, LevelMap& map, std::vector<LevelMapError>& errors) {
  map = LevelMap{};
  errors.clear();
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool inGrid = false;
  bool sawGroups = false;
  int groupsLine = 0, groupsCol = 1;
  int playerRoleLine = 0;
  std::vector<std::pair<int, std::string>> grid;
  while (std::getline(in, line)) {
    ++n;
    // getline leaves the carriage return of Windows line endings, which would otherwise become an
    // unknown symbol at the end of a grid row.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inGrid) {
      std::string t = Trim(line);
      // '#' opens a comment in the header only; after "---" the same character is a wall.
      if (t.empty() || t[0] == '#') continue;
      if (t == "---") {
        inGrid = true;
        continue;
      }
      size_t colon = line.find(':');
      if (colon == std::string::npos) {
        errors.push_back({n, 1, "expected 'key: value' or '---' before the grid"});
        continue;
      }
      std::string key = Trim(line.substr(0, colon));
      std::string value = Trim(line.substr(colon + 1));
      // A missing value makes the search return npos, which turns into 0 here and is replaced by
      // the column after the colon. In "time: 60" the value is at column 7; for "time:" the error
      // points to column 6.
      int valueCol = static_cast<int>(line.find_first_not_of(" \t", colon + 1)) + 1;
      if (valueCol <= 0) valueCol = static_cast<int>(colon) + 2;
      if (key == "time" || key == "cell") {
        float v;
        const bool isTime = key == "time";
        const float hi = isTime ? LevelMap::MAX_TIME : LevelMap::MAX_CELL;
        if (!ParseNumber(value, v) || !(isTime ? v > 0 : v >= LevelMap::MIN_CELL) || v > hi) {
          errors.push_back({n, valueCol,
                            isTime ? "time needs a number of seconds above 0 and at most " + Number(hi)
                                   : "cell needs a number of units from " + Number(LevelMap::MIN_CELL) + " to " + Number(hi)});
        } else if (isTime) {
          map.time = v;
        } else {
          map.cell = v;
        }
      } else if (key == "ads" || key == "ai_attack") {
        bool b;
        if (!ParseBool(value, b))
          errors.push_back({n, valueCol, key + " needs true or false"});
        else
          (key == "ads" ? map.ads : map.aiAttack) = b;
      } else if (key == "controller") {
        if (value == "plain")
          map.controller = LevelController::Plain;
        else if (value == "tutorial")
          map.controller = LevelController::Tutorial;
        else if (value == "coins")
          map.controller = LevelController::Coins;
        else
          errors.push_back({n, valueCol, "controller needs plain, tutorial or coins"});
      } else if (key == "player_role") {
        bool known = false;
        // Names are compared with what RoleName returns for the values 0 to 4. A role with a
        // higher value needs this loop and the one for groups extended.
        for (int r = 0; r <= 4; ++r)
          if (RoleName(static_cast<Role>(r)) == value) {
            map.playerRole = static_cast<Role>(r);
            known = true;
          }
        if (!known) errors.push_back({n, valueCol, "player_role needs a role (Human, Monster, ...)"});
        // Remembered and judged after the grid, because the controller line may come later in the
        // header.
        playerRoleLine = n;
      } else if (key == "coin_drop") {
        int v = 0;
        if (!ParseCount(value, 100, v))
          errors.push_back({n, valueCol, "coin_drop needs a whole number of coins from 0 to 100"});
        else
          map.coinDrop = v;
      } else if (key == "special_chance") {
        float v;
        if (!ParseNumber(value, v) || v < 0 || v > 1)
          errors.push_back({n, valueCol, "special_chance needs a number from 0 to 1"});
        else
          map.specialChance = v;
      } else if (key == "sky") {
        // A later sky line replaces an earlier one. An empty value leaves the list empty, which
        // the level takes as all skies.
        map.skies.clear();
        // A trailing comma leaves an empty last name, as ",," does in the middle.
        std::stringstream ss(value + (value.empty() ? "" : " "));
        std::string item;
        // For "noon," the blank added above makes getline deliver one more item, which trims to
        // nothing and is refused.
        while (std::getline(ss, item, ',')) {
          item = Trim(item);
          if (item.empty() || item.find_first_of(" \t") != std::string::npos) {
            errors.push_back({n, valueCol, "sky needs sky names separated by commas"});
            map.skies.clear();
            break;
          }
          map.skies.push_back(item);
        }
      } else if (key == "groups") {
        sawGroups = true;
        groupsLine = n;
        groupsCol = valueCol;
        std::stringstream ss(value);
        std::string item;
        int col = valueCol;
        // `col` follows the items so that an error points at its own group. In "groups: Human 5,
        // Monster 2" the first starts at column 9, and its 7 characters and the comma put the
        // second at 17.
        while (std::getline(ss, item, ',')) {
          std::istringstream is(item);
          std::string roleName, countText, rest;
          is >> roleName >> countText >> rest;
          int count = -1;
          // A missing count is not caught here: `count` stays -1 and falls to the general message
          // below.
          if (!countText.empty() && !ParseCount(countText, LevelMap::MAX_CHARACTERS, count)) {
            errors.push_back({n, col, "a group has at most " + std::to_string(LevelMap::MAX_CHARACTERS) +
                                          " characters, not " + countText});
            // The column has to move on before `continue` too, or the errors of later groups would
            // point too far left.
            col += static_cast<int>(item.size()) + 1;
            continue;
          }
          Role role = Role::Human;
          bool known = false;
          for (int r = 0; r <= 4; ++r)
            if (RoleName(static_cast<Role>(r)) == roleName) {
              role = static_cast<Role>(r);
              known = true;
            }
          // A third word such as the "x" in "Human 5 x" lands in `rest` and is refused. A count of
          // 0 passes; the totals are judged after the header is read.
          if (!known || count < 0 || !rest.empty())
            errors.push_back({n, col, "a group is a role (Human, Sword, Hunter, Monster, Bat) and a count"});
          else
            map.groups.emplace_back(role, count);
          col += static_cast<int>(item.size()) + 1;
        }
      } else {
        errors.push_back({n, 1, "unknown header field '" + key + "'"});
      }
    } else {
      grid.emplace_back(n, line);
    }
  }
  if (!inGrid) {
    errors.push_back({n > 0 ? n : 1, 1, "the map has no '---' line and no grid"});
    return false;
  }
  if (!sawGroups) {
    errors.push_back({1, 1, "the header has no 'groups' line"});
  } else if (groupsLine > 0) {
    // A level plays until one side is gone: both sides must be there, and the count bounded.
    long long humans = 0, monsters = 0;
    // Any role but Monster counts for the human side, the same split that LevelManager uses.
    for (auto& [role, count] : map.groups) (role == Role::Monster ? monsters : humans) += count;
    if (humans < 1 || monsters < 1)
      errors.push_back({groupsLine, groupsCol, "the groups need at least one Monster and one character of another role"});
    if (humans + monsters > LevelMap::MAX_CHARACTERS)
      errors.push_back({groupsLine, groupsCol,
                        "the groups hold " + std::to_string(humans + monsters) + " characters; at most " +
                            std::to_string(LevelMap::MAX_CHARACTERS) + " play in a level"});
  }
  while (!grid.empty() && Trim(grid.back().second).empty()) grid.pop_back();
  // Blank lines were dropped from the end alone. Those above or inside the grid stay as rows
  // without floor, since they take part in the layout and its centring.
  if (grid.empty()) {
    errors.push_back({n, 1, "the grid is empty"});
    return false;
  }
  size_t width = 0;
  for (auto& [ln, row] : grid) width = std::max(width, row.size());
  // Loading bakes navigation over the whole grid: bound its cells and its extent.
  const size_t height = grid.size();
  // The area in square units: 20 x 15 cells of 2 units make 300 x 4 = 1200.
  const double extent = static_cast<double>(width) * height * map.cell * map.cell;
  // The sides are tested first, so the product of the two is formed only from bounded numbers and
  // cannot overflow.
  if (width > LevelMap::MAX_SIDE || height > LevelMap::MAX_SIDE || width * height > LevelMap::MAX_CELLS ||
      extent > LevelMap::MAX_AREA) {
    errors.push_back({grid.front().first, 1,
                      "the grid is " + std::to_string(width) + " x " + std::to_string(height) + " cells of " +
                          Number(map.cell) + " units; a level has at most " + std::to_string(LevelMap::MAX_SIDE) +
                          " cells a side, " + std::to_string(LevelMap::MAX_CELLS) + " cells and " +
                          Number(static_cast<float>(LevelMap::MAX_AREA)) + " square units"});
    return false;
  }
  map.gridLine = grid.front().first;
  for (size_t r = 0; r < grid.size(); ++r) {
    auto [ln, row] = grid[r];
    // Short rows are filled up with empty cells to the longest one, because the neighbour searches
    // index any row with any column.
    row.resize(width, ' ');
    for (size_t c = 0; c < row.size(); ++c) {
      char ch = row[c];
      // strchr would accept a zero byte as the end of the symbol list, hence the second test.
      if (!std::strchr(kSymbols, ch) || ch == 0) {
        errors.push_back({ln, static_cast<int>(c) + 1, std::string("unknown symbol '") + ch + "'"});
        // Treated as plain floor from here on, so that one typing mistake does not bring follow-on
        // errors about blocked cells.
        row[c] = '.';
        continue;
      }
      // Spots are stored in reading order, row by row. ToScene numbers objects and pairs holes by
      // that order.
      if (ch != '#' && ch != '.' && ch != ' ' && ch != '_')
        map.spots.push_back({ch, static_cast<int>(r), static_cast<int>(c), ln});
    }
    map.rows.push_back(row);
  }
  if (playerRoleLine > 0 && map.controller != LevelController::Tutorial)
    errors.push_back({playerRoleLine, 1, "player_role is only for the tutorial controller"});
  // Has to wait until all rows are stored, since a device also looks at the row below it.
  CheckDevices(map, errors);
  std::vector<const LevelMapSpot*> spawns;
  for (auto& s : map.spots)
    if (s.symbol == 'S') spawns.push_back(&s);
  if (spawns.empty()) {
    errors.push_back({map.gridLine, 1, "the map has no spawn position 'S'"});
  } else if (static_cast<int>(spawns.size()) < map.CharacterCount()) {
    // Too few spawns are reported at the last one in reading order, next to which more can be
    // added.
    const LevelMapSpot* last = spawns.back();
    errors.push_back({last->line, last->column + 1,
                      "the map has " + std::to_string(spawns.size()) + " spawn positions for " +
                          std::to_string(map.CharacterCount()) + " characters"});
  }
  if (!spawns.empty()) {
    // Every spawn must be reachable from the first over walkable cells (4 neighbours).
    int h = map.Height(), w = map.Width();
    // One flag a cell, at row * width + column: row 2, column 3 of a grid 10 wide is entry 23.
    std::vector<char> seen(static_cast<size_t>(h * w), 0);
    std::queue<std::pair<int, int>> q;
    q.push({spawns.front()->row, spawns.front()->column});
    seen[static_cast<size_t>(spawns.front()->row * w + spawns.front()->column)] = 1;
    while (!q.empty()) {
      auto [r, c] = q.front();
      q.pop();
      const int dr[] = {1, -1, 0, 0}, dc[] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        int nr = r + dr[k], nc = c + dc[k];
        if (nr < 0 || nc < 0 || nr >= h || nc >= w) continue;
        size_t idx = static_cast<size_t>(nr * w + nc);
        // Holes are walked over like floor but do not link to their partners, so a spawn that only
        // a teleport could reach is an error.
        if (seen[idx] || !LevelMap::IsWalkable(map.rows[static_cast<size_t>(nr)][static_cast<size_t>(nc)])) continue;
        // Marked when queued, not when taken out, so no cell enters the queue twice.
        seen[idx] = 1;
        q.push({nr, nc});
      }
    }
    for (auto* s : spawns)
      if (!seen[static_cast<size_t>(s->row * w + s->column)])
        errors.push_back({s->line, s->column + 1, "spawn position cannot be reached from the first spawn"});
  }
  return errors.empty();
}

std::string LevelMapParser::Format(const std::string& file, const std::vector<LevelMapError>& errors) {
  std::string out;
  // One line an error, in the order found; no errors give an empty text.
  for (auto& e : errors)
    out += file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message + "\n";
  return out;
}

Json LevelMapParser::ToScene(const LevelMap& map) {
  Json geometry{{"name", "Geometry"}, {"children", Json::array()}};
  // The reference stays valid only while no key is added to `geometry`, because ordered_json keeps
  // members in a vector. All parts have to be in before `objects` takes its copy at the end.
  Json& parts = geometry["children"];
  // Meadow around the level, only to be seen: no collider, no navigation.
  parts.push_back({{"name", "Meadow"},
                   {"position", Vec({0, -1.02f, 0})},
                   {"scale", Vec({400, 1, 400})},
                   {"components", Json::array({Renderer("Cube", Rgb(0.42f, 0.58f, 0.36f))})}});
  const float wallHeight = 3.0f;
  int h = map.Height(), w = map.Width();
  // Row runs keep the object count low: one floor box and one wall box per run of cells.
  for (int r = 0; r < h; ++r) {
    const std::string& row = map.rows[static_cast<size_t>(r)];
    // Two passes over the row: kind 0 lays floor, kind 1 builds walls. Floor also runs under
    // walls, props and devices, so only ' ' and '_' leave a gap.
    for (int kind = 0; kind < 2; ++kind) {
      int c = 0;
      while (c < w) {
        auto wanted = [&](char ch) { return kind == 0 ? (ch != ' ' && ch != '_') : ch == '#'; };
        if (!wanted(row[static_cast<size_t>(c)])) {
          ++c;
          continue;
        }
        // The row "##..#" gives one floor box of 5 cells from column 0, and wall boxes of 2 cells
        // from column 0 and 1 cell from column 4.
        int start = c;
        while (c < w && wanted(row[static_cast<size_t>(c)])) ++c;
        engine::Vector3 a = map.CellCentre(r, start), b = map.CellCentre(r, c - 1);
        // The middle between the first and last cell centres is the middle of the run, also for an
        // even number of cells.
        engine::Vector3 mid = (a + b) * 0.5f;
        float len = static_cast<float>(c - start) * map.cell;
        // A floor box is 1 high and centred at -0.5, so its top is at y = 0, the height CellCentre
        // returns. The meadow's top, at -0.52, stays below it.
        if (kind == 0)
          parts.push_back(Box("Floor_" + std::to_string(r) + "_" + std::to_string(start), {mid.x, -0.5f, mid.z},
                              {len, 1.0f, map.cell}, true, 0, r % 2 ? Rgb(0.55f, 0.72f, 0.42f) : Rgb(0.58f, 0.75f, 0.45f)));
        else
          parts.push_back(Box("Wall_" + std::to_string(r) + "_" + std::to_string(start),
                              {mid.x, wallHeight * 0.5f, mid.z}, {len, wallHeight, map.cell}, false, 0,
                              Rgb(0.86f, 0.80f, 0.70f)));
      }
    }
  }
  Json markers{{"name", "Markers"}, {"children", Json::array()}};
  Json positions = Json::array();
  int index = 0;
  for (auto& s : map.spots) {
    engine::Vector3 p = map.CellCentre(s.row, s.column);
    // The number counts spots of every symbol, so names are unique but the numbers of one kind may
    // have gaps.
    std::string name = std::string(SpotName(s.symbol)) + "_" + std::to_string(index++);
    switch (s.symbol) {
      // A spawn makes no object: it goes to the controller's characterPositions, with the heading
      // that has the longest open run.
      case 'S': positions.push_back({{"position", VecObj(p)}, {"facing", map.OpenFacing(s.row, s.column)}}); break;
      // Props are centred at half their height, so that they stand on the floor: 0.6 for a crate
      // 1.2 high.
      case 'o':
        parts.push_back(Box(name, {p.x, 0.6f, p.z}, {map.cell * 0.6f, 1.2f, map.cell * 0.6f}, false, 0,
                            Rgb(0.72f, 0.52f, 0.32f)));
        break;
      case 'T':
        parts.push_back(Box(name, {p.x, 1.5f, p.z}, {map.cell * 0.5f, 3.0f, map.cell * 0.5f}, false, 0,
                            Rgb(0.62f, 0.64f, 0.68f), "", "Cylinder"));
        break;
      case 'B':
        // Breakable props sit on their own layer with the tag weapons look for.
        parts.push_back(Box(name, {p.x, 0.45f, p.z}, {map.cell * 0.4f, 0.9f, map.cell * 0.4f}, false, 11,
                            Rgb(0.80f, 0.42f, 0.28f), "Breakable", "Cylinder"));
        // back() is the pot just added; Box gives the three components all boxes share, and this
        // one comes on top.
        parts.back()["components"].push_back(Json{{"type", "BreakableObject"}, {"fields", Json::object()}});
        break;
      // Devices pass through here too: they get a marker now and, where they need one, an object
      // of their own in the loop below.
      default:
        // Only where the spot is: the pick-up, picker or box put there is what a player sees.
        markers["children"].push_back(
            {{"name", name},
             {"position", Vec(p)},
             {"components", Json::array({Json{{"type", "LevelMarker"}, {"fields", {{"kind", SpotName(s.symbol)}}}}})}});
    }
  }
  Json devices{{"name", "Devices"}, {"children", Json::array()}};
  int holeIndex[10] = {};
  for (auto& s : map.spots) {
    engine::Vector3 p = map.CellCentre(s.row, s.column);
    if (LevelMap::IsHole(s.symbol)) {
      int k = s.symbol - '0';
      // The first hole of a digit gets 0 and the second 1, so 1 - self names the partner: Hole_3_0
      // leads to Hole_3_1 and back. This holds only for exactly two holes a digit, which
      // CheckDevices demands.
      int self = holeIndex[k]++;
      auto holeName = [&](int i) { return "Hole_" + std::string(1, s.symbol) + "_" + std::to_string(i); };
      int lr = s.row, lc = s.column;
      map.LandingCell(s.row, s.column, lr, lc);
      // Relative to the hole, because Landing is its child. A landing cell one row down with cell
      // 2 gives an offset of (0, 0, -2).
      engine::Vector3 land = map.CellCentre(lr, lc) - p;
      devices["children"].push_back(
          {{"name", holeName(self)},
           {"position", Vec(p)},
           {"components", Json::array({Json{{"type", "TeleportationHole"},
                                             {"fields",
                                              {{"connectedHole", "Devices/" + holeName(1 - self)},
                                               {"positionAfterTeleportation", "Devices/" + holeName(self) + "/Landing"},
                                               {"mouthSize", VecObj({map.cell * 0.6f, 1.0f, map.cell * 0.6f})}}}}})},
           {"children", Json::array({Json{{"name", "Landing"}, {"position", Vec(land)}}})}});
    } else if (s.symbol == '~') {
      // Numbered by the devices of every kind added so far, which keeps the name unique without a
      // counter of its own.
      devices["children"].push_back(
          {{"name", "Puddle_" + std::to_string(devices["children"].size())},
           {"position", Vec(p)},
           {"components", Json::array({Json{{"type", "Puddle"},
                                             {"fields", {{"size", Json{{"x", map.cell * 0.9f}, {"y", map.cell * 0.9f}}}}}}})}});
    } else if (s.symbol == 'X') {
      auto occupants = map.Beside(s.row, s.column, "AY");
      // CheckDevices reports any other number of occupants; the skip keeps the index below valid
      // for a map that was not accepted.
      if (occupants.size() != 1) continue;
      // The occupant's cell decides only the type. Its component sits on the portal's own object,
      // which is why 'A' and 'Y' have no branch in this loop.
      char who = map.rows[static_cast<size_t>(occupants[0].first)][static_cast<size_t>(occupants[0].second)];
      std::string name = "Hideout_" + std::to_string(devices["children"].size());
      // Opener and occupant share one object, so the occupant's fields name that same object and
      // its Spot child.
      Json fields{{"portalOpener", "Devices/" + name}, {"hidingSpot", "Devices/" + name + "/Spot"}};
      if (who == 'Y') {
        fields["coinAmount"] = 20;
        fields["collectibleParameters"] = Json::array({"param_gold", "param_gold", "param_key"});
      }
      // The Spot child lies 2.2 units below floor level, out of sight until the occupant comes up.
      devices["children"].push_back(
          {{"name", name},
           {"position", Vec(p)},
           {"components", Json::array({Json{{"type", "PortalOpener"}, {"fields", {{"size", map.cell * 0.9f}}}},
                                       Json{{"type", who == 'A' ? "Ambusher" : "Teaser"}, {"fields", fields}}})},
           {"children", Json::array({Json{{"name", "Spot"}, {"position", Vec({0, -2.2f, 0})}}})}});
    } else if (s.symbol == 'F') {
      devices["children"].push_back({{"name", "Fire_" + std::to_string(devices["children"].size())},
                                     {"position", Vec(p)},
                                     {"components", Json::array({Json{{"type", "Fire"},
                                                                       {"fields", {{"burnRadius", map.cell * 0.4f}}}}})}});
    }
  }
  Json groups = Json::array();
  // Roles are written as enum numbers, so renumbering Role changes the meaning of scenes already
  // written.
  for (auto& [role, count] : map.groups) groups.push_back({{"role", static_cast<int>(role)}, {"amount", count}});
  // The longer side in units. A grid of 20 x 15 cells of 2 units gives 40, and puts the camera 30
  // up and 32 to the south.
  float size = static_cast<float>(std::max(w, h)) * map.cell;
  // The lobby's overview: behind the south edge, high, looking down over the whole map.
  Json mapCamera{{"name", "MapCamera"},
                 {"position", Vec({0, size * 0.75f, -size * 0.8f})},
                 {"rotation", Vec({42, 0, 0})}};
  // These keys have to match the names in LevelManager::Fields. Objects such as the camera are
  // referred to by name.
  Json levelFields{{"mapSize", size},
                   {"mapCamera", "MapCamera"},
                   {"skyNames", map.skies},
                   {"levelTime", map.time},
                   {"adsInMiddle", map.ads},
                   {"canAIAttack", map.aiAttack},
                   {"characterProperty", groups},
                   {"characterPositions", positions}};
  const char* controller = "LevelManager";
  // The player's role is written for the tutorial alone, which is why Parse refuses player_role
  // with another controller.
  if (map.controller == LevelController::Tutorial) {
    controller = "LevelTutorialManager";
    levelFields["tutorialPlayerRole"] = static_cast<int>(map.playerRole);
  } else if (map.controller == LevelController::Coins) {
    controller = "LevelCounterStrikeManager";
    levelFields["minGoldDrop"] = map.coinDrop;
    levelFields["goldParameter"] = "param_gold";
    levelFields["chanceLumoraSpawn"] = map.specialChance;
    levelFields["lumoraParameter"] = "param_shield";
  }
  // The object keeps this name whichever controller type it carries.
  Json level{{"name", "LevelManager"},
             {"components", Json::array({Json{{"type", controller}, {"fields", levelFields}}})}};
  Json objects = Json::array({level, geometry, markers, mapCamera});
  // A map without devices gets no empty "Devices" object.
  if (!devices["children"].empty()) objects.push_back(devices);
  return Json{{"objects", objects}};
}

}  // namespace game
