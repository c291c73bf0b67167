/*
 * Exercises the static Settings store through real files: a settings.json in a content directory,
 * an optional override file on top, and single values put in with Set. The store outlives a test,
 * so the fixture resets it before and after each one and gives each its own directory. Tests load
 * first, then read through typed getters whose second argument is the answer for an absent or
 * mistyped member.
 */
#include "engine/content/settings.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace fs = std::filesystem;
using engine::Settings;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and sibling tests out of each other's
    // directory.
    dir = fs::temp_directory_path() / ("hh_settings_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    Settings::Reset();
  }
  void TearDown() override {
    Settings::Reset();
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary: it flushes and closes when this statement ends, before Load can
    // read the file.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  fs::path dir;
};

TEST_F(SettingsTest, OverrideReplacesWholeMembersAndKeepsTheRest) {
  Write("settings.json", R"({"rewardedVideo": {"available": true, "delaySeconds": 2}, "promo_url": "http://a"})");
  std::string over = Write("over.json", R"({"rewardedVideo": {"available": false}, "internetReachable": false})");
  std::string error;
  ASSERT_TRUE(Settings::Load(dir.string(), over, &error)) << error;
  EXPECT_FALSE(Settings::GetBool("rewardedVideo.available", true));
  // A member is replaced whole, not merged: the override's object has no delay.
  EXPECT_EQ(Settings::GetNumber("rewardedVideo.delaySeconds", 0.5), 0.5);
  EXPECT_EQ(Settings::GetString("promo_url", ""), "http://a");
  EXPECT_FALSE(Settings::GetBool("internetReachable", true));
}

TEST_F(SettingsTest, BadOverrideIsTheCallersErrorAndChangesNothing) {
  Write("settings.json", R"({"x": 1})");
  std::string error;
  ASSERT_TRUE(Settings::Load(dir.string(), "", &error));
  // An array, malformed JSON and an empty file are each refused, and x keeps the 1 from the
  // earlier load.
  for (const char* body : {"[1, 2]", "{not json", ""}) {
    std::string over = Write("over.json", body);
    error.clear();
    EXPECT_FALSE(Settings::Load(dir.string(), over, &error)) << body;
    EXPECT_NE(error.find("over.json"), std::string::npos) << error;
    EXPECT_EQ(Settings::GetNumber("x", 0), 1) << body;
  }
  EXPECT_FALSE(Settings::Load(dir.string(), (dir / "missing.json").string(), &error));
}

TEST_F(SettingsTest, BrokenContentFileIsLoggedAndLeavesDefaults) {
  Write("settings.json", "{\"x\": ");
  engine::LogCapture log;
  std::string error;
  EXPECT_TRUE(Settings::Load(dir.string(), "", &error));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "settings.json"));
  EXPECT_EQ(Settings::GetNumber("x", 7), 7);
}

TEST_F(SettingsTest, MistypedMembersAnswerTheFallbackWithAWarning) {
  Write("settings.json", R"({"flag": "yes", "n": true, "s": 3, "obj": 1})");
  std::string error;
  ASSERT_TRUE(Settings::Load(dir.string(), "", &error));
  // Capturing starts after the load, so the 3 warnings counted below come from the reads of flag,
  // n and s.
  engine::LogCapture log;
  EXPECT_TRUE(Settings::GetBool("flag", true));
  EXPECT_EQ(Settings::GetNumber("n", 4), 4);
  EXPECT_EQ(Settings::GetString("s", "d"), "d");
  EXPECT_EQ(Settings::GetNumber("obj.inner", 9), 9);  // not an object: absent, no warning
  EXPECT_EQ(log.Count(engine::LogSeverity::Warning), 3);
  // Set replaces the mistyped string, so the next read gives false, not the fallback true.
  Settings::Set("flag", false);
  EXPECT_FALSE(Settings::GetBool("flag", true));
}

}  // namespace
