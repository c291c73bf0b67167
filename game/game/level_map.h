#pragma once
// Levels authored as text maps: a header of the level's fields and a grid of cells. A map
// becomes a scene: floor and wall boxes with colliders and navigation sources, the level
// manager with its groups and spawn positions, and a marker object for every spot.
//
//   time: 60                   seconds of play for a human-side player
//   groups: Human 7, Monster 4 character groups (role and count)
//   cell: 2                    cell size in units (default 2)
//   ads: false                 the level may offer the mid-level advertisement
//   ai_attack: true            computer-controlled characters may kill
//   sky: sky_day, sky_dusk     skies the level draws one from (optional; one stays fixed)
//   controller: plain          the level's controller: plain, tutorial (player_role: Human
//                              fixes the player's role) or coins (every death scatters
//                              coin_drop: 3 coins plus those carried, each by
//                              special_chance: 0.1 the special pick-up instead)
//   ---
//   #########
//   #S..G..S#
//   #########
//
// Cells: '#' wall, '.' floor, ' ' or '_' nothing, 'S' spawn position, 'o' crate,
// 'T' pillar, 'B' breakable pot, 'G' gold, 'K' key, 'P' speed, 'I' invisibility,
// 'R' reduced detection, 'H' hiding box, 'D' shield, 'W' weapon picker spot,
// '1'-'9' teleportation holes (each digit exactly twice: the two ends of one pair; a
// traveller lands on the first free floor cell beside the exit, down the grid first),
// '~' puddle, 'F' fire, 'X' portal: two doors over a hiding spot, where the ambusher 'A'
// or teaser 'Y' standing beside it (exactly one, and beside exactly one portal) hides.
// Everything but '#', ' ' and '_' stands on floor.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/math.h"
#include "game/game/game_types.h"

namespace game {

struct LevelMapError {
  int line = 0;    ///< 1-based
  int column = 0;  ///< 1-based
  std::string message;
};

struct LevelMapSpot {
  char symbol = '.';
  int row = 0, column = 0;  ///< cell, 0-based
  int line = 0;             ///< 1-based line in the file
};

enum class LevelController { Plain, Tutorial, Coins };

struct LevelMap {
  static constexpr float MAX_TIME = 3600.0f;     ///< longest level, seconds
  static constexpr float MIN_CELL = 0.5f;        ///< smallest cell, units
  static constexpr float MAX_CELL = 10.0f;       ///< largest cell, units
  static constexpr int MAX_CHARACTERS = 100;     ///< characters in one level, every group together
  static constexpr size_t MAX_SIDE = 2048;       ///< cells along either side of the grid
  static constexpr size_t MAX_CELLS = 40000;     ///< cells in the grid (200 x 200)
  static constexpr double MAX_AREA = 160000.0;   ///< grid extent, square units (400 x 400 at cell 2)

  float time = 60.0f;
  float cell = 2.0f;
  bool ads = false;
  bool aiAttack = true;
  LevelController controller = LevelController::Plain;
  Role playerRole = Role::Human;  ///< the tutorial's forced role
  int coinDrop = 3;               ///< coins every death scatters on top of those carried
  float specialChance = 0.1f;     ///< chance a dropped coin is the special pick-up instead
  std::vector<std::string> skies;  ///< map environments by name; empty draws from all
  std::vector<std::pair<Role, int>> groups;
  std::vector<std::string> rows;  ///< the grid, padded to the widest row with ' '
  int gridLine = 0;               ///< file line of the grid's first row
  std::vector<LevelMapSpot> spots;

  int Width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
  int Height() const { return static_cast<int>(rows.size()); }
  int CharacterCount() const;
  /// Centre of a cell on the floor (y = 0), the grid centred on the origin, row 0 at +z.
  engine::Vector3 CellCentre(int row, int column) const;
  static bool IsWalkable(char c);
  static bool IsHole(char c);
  /// The floor cell beside a hole where a traveller coming out of it lands; false when none.
  bool LandingCell(int row, int column, int& outRow, int& outColumn) const;
  /// The cells beside (4 neighbours) holding one of `symbols`.
  std::vector<std::pair<int, int>> Beside(int row, int column, const char* symbols) const;
  /// Heading (degrees about +y, 0 facing +z) from a cell toward its longest clear line of sight
  /// over walkable cells, in eight directions.
  float OpenFacing(int row, int column) const;
};

class LevelMapParser {
 public:
  /// Parses and validates; answers false with every error found.
  static bool Parse(const std::string& text, LevelMap& out, std::vector<LevelMapError>& errors);
  /// "file:line:col: message" lines.
  static std::string Format(const std::string& file, const std::vector<LevelMapError>& errors);
  /// The scene JSON for content loading.
  static nlohmann::ordered_json ToScene(const LevelMap& map);
};

}  // namespace game
