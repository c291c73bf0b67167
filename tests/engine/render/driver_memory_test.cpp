#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/driver_memory.h"

namespace {

// The C++ library this test runs on stands in for the driver's: its code pages are dropped
// while it is in use, and everything it does afterwards must still come out right.
TEST(DriverMemory, DroppedCodePagesOfALiveLibraryReadBackFromTheFile) {
  std::vector<std::string> words = {"pear", "apple", "fig"};
  long first = engine::ReleaseLibraryCodePages("libstdc++");
  EXPECT_GT(first, 0) << "the library's code was resident";
  std::sort(words.begin(), words.end());
  std::ostringstream out;
  for (const std::string& w : words) out << w << ' ' << w.size() << ';';
  EXPECT_EQ(out.str(), "apple 5;fig 3;pear 4;");
  EXPECT_LT(engine::ReleaseLibraryCodePages("libstdc++"), first) << "only what ran since came back";
  // Again, from the remembered mappings: the library still works after it.
  engine::ReleaseLibraryCodePagesAgain();
  out.str("");
  out << std::stoi("41") + 1 << words.back();
  EXPECT_EQ(out.str(), "42pear");
  EXPECT_EQ(engine::ReleaseLibraryCodePages("no-such-library-here"), 0);
  engine::ReleaseLibraryCodePagesAgain();  // remembers nothing now: touches nothing
}

}  // namespace
