#pragma once
// Shared wait objects for routines. Every delay goes through here, so delays are effectively
// rounded to hundredths of a second.
//
//   co_await Yielders::Get(0.5f);
//   co_await Yielders::EndOffFrame;
#include <cstddef>

#include "engine/routine/routine.h"

namespace game {

class Yielders {
 public:
  /// The shared wait for `seconds` rounded half-to-even to 2 decimals (0.333 and 0.334 share
  /// 0.33). Negative or NaN durations log a warning and give the 0-second wait. The reference
  /// stays valid until ClearCache.
  static const engine::WaitForSeconds& Get(float seconds);

  /// `seconds` × 100 rounded half-to-even, as an exact integer value (the cache key).
  static double RoundToHundredths(float seconds);

  /// Number of distinct durations cached so far.
  static size_t CacheSize();
  /// Drops every cached wait (tests); earlier references become invalid.
  static void ClearCache();

  /// The shared wait-until-end-of-frame.
  static inline const engine::WaitForEndOfFrame EndOffFrame{};

  static constexpr size_t INITIAL_CAPACITY = 32;  ///< durations the cache has room for at start
};

}  // namespace game
