// Scenes in other formats: what a converter made is built again while the file stays the same.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Gives each test a content folder of its own, named by process and test so that parallel runs do
// not meet, and a converter for ".names" files that counts its calls. The count is how the tests
// tell a converted scene from one built again out of an earlier conversion.
class ConvertedScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hh_scenes_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // The order in this list gives the build indices: Names(0) loads a.names and Names(1) loads
    // b.names.
    std::ofstream(dir / "build.json") << R"({"scenes": ["a.names", "b.names"]})";
    Write("a.names", "one two");
    Write("b.names", "three");
    // One root object a word; "bad" is refused as a broken file.
    ContentDatabase::sceneConverters[".names"] = [this](const std::string& path, const std::string& text, Json& out,
                                                        std::string& errors) {
      // Counted before the text is looked at, so a refused file counts as well.
      ++conversions;
      out = {{"objects", Json::array()}};
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (word == "bad") {
          errors = path + ":1:1: bad word";
          return false;
        }
        out["objects"].push_back({{"name", word}});
        at = end == std::string::npos ? text.size() : end + 1;
      }
      return true;
    };
    std::string error;
    ASSERT_TRUE(db.Open(dir.string(), &error)) << error;
  }
  void TearDown() override {
    // The converter table is static and the lambda holds this fixture's address, so the entry must
    // go before the fixture does.
    ContentDatabase::sceneConverters.erase(".names");
    fs::remove_all(dir);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Loads the scene in place of the current one and joins its root objects' names in order, or
  // answers "(none)" if the load fails.
  std::string Names(int buildIndex) {
    Scene* s = SceneManager::LoadScene(buildIndex, LoadSceneMode::Single);
    std::string out;
    if (!s) return "(none)";
    for (GameObject* g : s->GetRootGameObjects()) out += (out.empty() ? "" : " ") + g->name;
    return out;
  }

  fs::path dir;
  int conversions = 0;
  // Declared before db, so it is destroyed after it.
  Runtime rt;
  ContentDatabase db;
};

TEST_F(ConvertedScenes, ALevelLoadedAgainIsBuiltWithoutConvertingAgain) {
  EXPECT_EQ(Names(0), "one two");
  EXPECT_EQ(Names(1), "three");
  EXPECT_EQ(Names(0), "one two");
  EXPECT_EQ(Names(1), "three");
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(db.errorCount, 0);
}

TEST_F(ConvertedScenes, AChangedFileIsConvertedAgain) {
  EXPECT_EQ(Names(0), "one two");
  Write("a.names", "one two four");
  EXPECT_EQ(Names(0), "one two four");
  EXPECT_EQ(conversions, 2);
}

TEST_F(ConvertedScenes, ABrokenFileIsReportedEachTimeItLoads) {
  Write("a.names", "one bad");
  LogCapture log;
  for (int i = 0; i < 2; ++i) Names(0);
  // A failed conversion is not kept: the unchanged file is converted again on the second load, and
  // its error is reported again.
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(db.errorCount, 2);
  EXPECT_EQ(log.Count(LogSeverity::Error), 4);  // the converter's error and the failed load, twice
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "a.names:1:1: bad word"));
  // Mended, it loads again.
  Write("a.names", "one");
  EXPECT_EQ(Names(0), "one");
}

}  // namespace
