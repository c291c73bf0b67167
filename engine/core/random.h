#pragma once
// One seedable generator for the whole game. Its own algorithm (xoshiro128**), so the same
// seed gives the same draws on every platform and standard library.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  /// The seed last given to InitState (services derive their own streams from it, so their
  /// draws never shift the game's).
  static uint64_t Seed();
  /// Uniform in [0, 1).
  static float value();
  /// Uniform float in [min, max) (the top may be reached through rounding).
  static float Range(float min, float max);
  /// Uniform int in [min, max); max is excluded. Answers min when max <= min.
  static int Range(int min, int max);
  static uint32_t NextU32();
};

}  // namespace engine
