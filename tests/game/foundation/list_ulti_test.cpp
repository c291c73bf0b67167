/*
 * Checks the shuffle and the random picks of ListUlti, partly by exact results and partly by
 * counting outcomes over many draws. The tests that draw repeatedly seed the shared engine
 * generator first, so their counts repeat from run to run. A small recording list stands in for a
 * real container to show which indices the shuffle touches.
 */
#include "game/foundation/list_ulti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogSeverity;

/// A list that records every index it is asked for.
struct WatchedList {
  std::vector<int> items;
  int maxIndex = -1;
  // Starts above any index used here, so the first access replaces it; maxIndex starts at -1 and
  // keeps that value if nothing is accessed.
  int minIndex = 1 << 30;
  size_t size() const { return items.size(); }
  int& operator[](int i) {
    maxIndex = std::max(maxIndex, i);
    minIndex = std::min(minIndex, i);
    // The index is recorded before at() checks it, so a bad one is noted even though the call
    // throws. A negative index becomes a huge size_t and throws too.
    return items.at(static_cast<size_t>(i));
  }
};

TEST(ListUltiShuffle, TouchesOnlyIndicesInsideTheList) {
  engine::Random::InitState(11);
  WatchedList deck{{0, 1, 2, 3, 4}};
  for (int round = 0; round < 200; ++round) ListUlti::Shuffle(deck);
  EXPECT_EQ(deck.minIndex, 0);
  EXPECT_EQ(deck.maxIndex, 4);  // the last slot is reachable, nothing past it
  std::vector<int> sorted = deck.items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));

  WatchedList empty;
  ListUlti::Shuffle(empty);
  EXPECT_EQ(empty.maxIndex, -1);
}

TEST(ListUltiShuffle, HasTheBiasOfSwappingWithAnyPosition) {
  // Swapping each index with any of the n positions gives 27 equally likely draw sequences
  // for 3 items; three orders come out of 5 of them and three of 4 (Fisher–Yates would give 1/6 each).
  engine::Random::InitState(2024);
  std::map<std::vector<int>, int> seen;
  const int trials = 54000;
  for (int t = 0; t < trials; ++t) {
    std::vector<int> v{0, 1, 2};
    ListUlti::Shuffle(v);
    ++seen[v];
  }
  const std::map<std::vector<int>, double> expected = {
      {{0, 1, 2}, 4.0 / 27}, {{2, 0, 1}, 4.0 / 27}, {{2, 1, 0}, 4.0 / 27},
      {{0, 2, 1}, 5.0 / 27}, {{1, 0, 2}, 5.0 / 27}, {{1, 2, 0}, 5.0 / 27}};
  ASSERT_EQ(seen.size(), 6u);
  // The tolerance has to tell the two shuffles apart: 4/27 is 0.148 and 5/27 is 0.185, each about
  // 0.0185 from the 0.167 of a fair shuffle, so 0.008 rejects that one.
  for (auto& [order, p] : expected) EXPECT_NEAR(seen[order] / double(trials), p, 0.008) << order[0] << order[1] << order[2];
}

TEST(ListUltiGetRandom, SubsetKeepsRelativeOrderAndIsFair) {
  engine::Random::InitState(5);
  const std::vector<int> seven{10, 11, 12, 13, 14, 15, 16};
  std::map<int, int> survived;
  const int trials = 14000;
  for (int t = 0; t < trials; ++t) {
    std::vector<int> pick = ListUlti::GetRandom(seven, 3);
    ASSERT_EQ(pick.size(), 3u);
    ASSERT_TRUE(std::is_sorted(pick.begin(), pick.end()));
    // The pick is already known to be sorted, so equal neighbours would be the sign of an item
    // taken twice.
    ASSERT_TRUE(std::adjacent_find(pick.begin(), pick.end()) == pick.end());
    for (int x : pick) ++survived[x];
  }
  for (int x : seven) EXPECT_NEAR(survived[x] / double(trials), 3.0 / 7.0, 0.03) << x;
}

TEST(ListUltiGetRandom, AmountAtOrAboveCountGivesTheWholeCopy) {
  const std::vector<int> three{7, 8, 9};
  EXPECT_EQ(ListUlti::GetRandom(three, 5), three);
  EXPECT_EQ(ListUlti::GetRandom(three, 3), three);
  EXPECT_TRUE(ListUlti::GetRandom(three, 0).empty());
  EXPECT_TRUE(ListUlti::GetRandom(three, -2).empty());
}

TEST(ListUltiGetRandom, SingleElementReachesEveryIndex) {
  engine::Random::InitState(3);
  const std::vector<int> v{0, 1, 2, 3};
  std::vector<int> hits(4, 0);
  for (int t = 0; t < 400; ++t) ++hits.at(static_cast<size_t>(ListUlti::GetRandom(v)));
  // 400 draws over 4 indices average 100 hits each; 50 leaves wide room for chance.
  for (int h : hits) EXPECT_GT(h, 50);
}

TEST(ListUltiGetRandom, EmptyCollectionLogsAndGivesDefault) {
  LogCapture log;
  EXPECT_EQ(ListUlti::GetRandom(std::vector<int>{}), 0);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "ListUlti.GetRandom: the collection is empty"));
}

}  // namespace
}  // namespace game
