/*
 * Checks a disk cache addressed by slash-separated names: one test takes an entry through writing,
 * replacing, a size-limited read and removal, the other offers names that try to leave the cache
 * folder. Both build on a fixture that gives each test its own scratch folder, with the cache as a
 * subfolder, so that stray files beside the cache can be found and all of it deleted afterwards.
 */
#include "engine/net/file_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct FileCacheTest : ::testing::Test {
  fs::path base;
  void SetUp() override {
    // The process id and the test's name keep parallel runs and neighbouring tests out of each
    // other's folder.
    base = fs::temp_directory_path() / ("hh_cache_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }
  // Every file under `base` outside the cache folder: what a hostile name could have made.
  int FilesOutside(const fs::path& cacheRoot) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(base)) {
      // Seen from the cache root, base/outside becomes ../outside, so a leading .. marks a file
      // that landed elsewhere.
      auto rel = fs::relative(e.path(), cacheRoot);
      if (e.is_regular_file() && (rel.empty() || *rel.begin() == "..")) ++n;
    }
    return n;
  }
};

TEST_F(FileCacheTest, WritesReadsAndReplaces) {
  engine::FileCache cache((base / "cache").string());
  ASSERT_TRUE(cache.Write("Image/com.maker.app7", "one"));
  EXPECT_EQ(cache.Read("Image/com.maker.app7").value_or(""), "one");
  ASSERT_TRUE(cache.Write("Image/com.maker.app7", "two, longer"));
  EXPECT_EQ(cache.Read("Image/com.maker.app7").value_or(""), "two, longer");
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : fs::directory_iterator(base / "cache" / "Image")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(cache.Read("Image/com.maker.app7", 3).has_value());  // longer than allowed
  EXPECT_TRUE(cache.Remove("Image/com.maker.app7"));
  EXPECT_FALSE(cache.Exists("Image/com.maker.app7"));
}

TEST_F(FileCacheTest, NamesThatLeaveTheFolderAreRefused) {
  fs::create_directories(base / "elsewhere");
  fs::create_directories(base / "cache");
  // With this link in place, link/outside contains no .. and still points out of the cache folder.
  fs::create_directory_symlink(base / "elsewhere", base / "cache" / "link");
  engine::FileCache cache((base / "cache").string());
  for (const char* name : {"../outside", "a/../../outside", "/tmp/outside", "..", ".", "", "a//b", "a/./b",
                           "link/outside", "back\\slash", "a/"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(cache.Write(name, "bad", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(cache.PathOf(name), "");
    EXPECT_FALSE(cache.Read(name).has_value());
  }
  EXPECT_EQ(FilesOutside(base / "cache"), 0);
  EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

}  // namespace
