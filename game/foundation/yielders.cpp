#include "game/foundation/yielders.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"

namespace game {
namespace {

// Node-based map: references handed out stay valid while the cache grows.
std::unordered_map<double, engine::WaitForSeconds>& Cache() {
  static std::unordered_map<double, engine::WaitForSeconds> cache = [] {
    std::unordered_map<double, engine::WaitForSeconds> m;
    m.reserve(Yielders::INITIAL_CAPACITY);
    return m;
  }();
  return cache;
}

}  // namespace

double Yielders::RoundToHundredths(float seconds) {
  // float → double is exact and a float's 24-bit mantissa times 100 fits in a double's 53
  // bits, so `scaled` is the exact value; the tie test below is then decimal-correct and does
  // not depend on the FPU rounding mode.
  const double scaled = static_cast<double>(seconds) * 100.0;
  if (!std::isfinite(scaled)) return scaled;
  const double lower = std::floor(scaled);
  const double frac = scaled - lower;
  if (frac > 0.5) return lower + 1.0;
  if (frac < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

const engine::WaitForSeconds& Yielders::Get(float seconds) {
  if (std::isnan(seconds) || seconds < 0.0f) {
    engine::Log::Warning("Yielders.Get: invalid duration " + std::to_string(seconds) + ", waiting 0 seconds");
    seconds = 0.0f;
  }
  const double key = RoundToHundredths(seconds) + 0.0;  // + 0.0 folds -0 into 0
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(key, engine::WaitForSeconds{static_cast<float>(key / 100.0)}).first;
  return it->second;
}

size_t Yielders::CacheSize() { return Cache().size(); }

void Yielders::ClearCache() { Cache().clear(); }

}  // namespace game
