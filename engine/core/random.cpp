/*
 * Produces repeatable random numbers from a single state of four 32-bit words shared by all
 * callers. InitState spreads a 64-bit seed over the words, NextU32 steps them, and the float and
 * int draws are built on NextU32. A draw anywhere therefore shifts what later callers get.
 */
#include "engine/core/random.h"

namespace engine {
namespace {
uint64_t g_seed = 0;
uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u};
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

uint64_t Random::Seed() { return g_seed; }

void Random::InitState(uint64_t seed) {
  g_seed = seed;
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  s[0] = static_cast<uint32_t>(a);
  s[1] = static_cast<uint32_t>(a >> 32);
  s[2] = static_cast<uint32_t>(b);
  s[3] = static_cast<uint32_t>(b >> 32);
  // From four zero words NextU32 would give 0 forever, since shifts, xors and rotations keep them
  // zero.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

// The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
float Random::value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  // An empty range returns without a draw, so the sequence doesn't move.
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Multiply-shift maps a 32-bit draw onto the span without modulo bias worth noticing here.
  uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
  // For Range(3, 13) a draw of 0x80000000 gives r = 5, so the answer is 8.
  return static_cast<int>(min + static_cast<int64_t>(r));
}

}  // namespace engine
