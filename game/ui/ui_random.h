#pragma once
// The screens' own random draws (the role cards offered, the room's offers). They come from a
// stream of their own so that what a menu offers never changes how a level plays: the game's
// generator gives the same level for the same seed whatever was looked at in the lobby.
#include <cstdint>

namespace game {

class UiRandom {
 public:
  static void InitState(uint64_t seed);
  /// Uniform in [0, 1).
  static float value();
  /// Uniform in [min, max); min when the range is empty.
  static int Range(int min, int max);
};

}  // namespace game
