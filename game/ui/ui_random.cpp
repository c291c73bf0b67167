/*
 * Wraps one generator, shared by the whole program and created on first use, in uniform draws.
 */
#include "game/ui/ui_random.h"

#include <random>

namespace game {
namespace {
std::mt19937_64& Stream() {
  static std::mt19937_64 s{0x48696465ull};
  return s;
}
}  // namespace

// InitState(0) restores the starting sequence, as 0 xor the constant is the default seed.
void UiRandom::InitState(uint64_t seed) { Stream().seed(seed ^ 0x48696465ull); }

float UiRandom::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Stream()); }

int UiRandom::Range(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(Stream());
}

}  // namespace game
