// Runs of the built executable on hostile input: broken scripts, content and saves end with a
// clear message and the documented exit status, never a crash or a run that never ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

using scenario::ReadFile;
using scenario::Result;

// Feeds the executable one broken input at a time and checks both the exit status and a phrase of
// the message, so that a refusal for some other reason does not pass. Status 2 means the input was
// refused, 1 that a valid script failed in play, and 0 that the game recovered. This wrapper gives
// every run in the tests below the same limit of 120. The fixture's helpers write the input into
// the test's own folder and return the paths or arguments that the command line is built from.
Result RunGame(const std::string& args) { return scenario::RunGame(args, 120); }

/// `text` with its first `from` replaced by `to`; unchanged when `from` is not there.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  // A missing pattern is not reported here, so callers compare the result with the original to
  // learn whether anything changed.
  if (size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("hidehunt-bad-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // Writing a std::string goes by its length, so a NUL inside the text reaches the file. The
    // stream closes with the statement, before a run can read it.
    std::ofstream(p) << text;
    return p.string();
  }
  /// A copy of the shipped content, with one file replaced.
  std::string ContentWith(const std::string& name, const std::string& file, const std::string& text) {
    fs::path root = dir / name;
    // Without an overwrite option this copy throws when a file is already there, so a caller that
    // reuses a name must delete the old copy first.
    fs::copy(HH_CONTENT_DIR, root, fs::copy_options::recursive);
    std::ofstream(root / file) << text;
    return root.string();
  }
  // Calls with the same name share one save, which lets a prefs command prepare or inspect what a
  // game run uses.
  std::string Data(const std::string& name = "data") { return "--data-dir " + (dir / name).string(); }
  fs::path dir;
};

TEST_F(BadInput, ScriptsThatCouldNeverEndAreRefusedBeforeTheRun) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {"wait nan\n", ":1: usage: wait"},
      {"until LOBBY 30\nwait inf\n", ":2: usage: wait"},
      {"until LOBBY nan\n", ":1: usage: until"},
      {"until LOBBY -inf\n", ":1: usage: until"},
      {"wait 1e39\n", ":1: usage: wait"},
  };
  for (auto& c : cases) {
    auto r = RunGame("--headless " + Data() + " --script " + Write("s", c.text));
    EXPECT_EQ(r.status, 2) << c.text << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.text << r.out;
  }
}

TEST_F(BadInput, LimitsThatAreNeverReachedAreBadArguments) {
  // Comparisons such as t >= nan are always false, so a limit of nan would never be reached.
  for (const char* args : {"--max-seconds nan", "--max-seconds inf", "--screenshot x.png --at nan"}) {
    auto r = RunGame(std::string("--headless ") + args + " " + Data());
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("needs a number of seconds"), std::string::npos) << args << "\n" << r.out;
  }
}

TEST_F(BadInput, NumbersPastTheirRangeAreBadArguments) {
  // The seed is too large even for 64 bits. The level count fits in 64 bits but not in a 32-bit
  // int, which ends at 2147483647.
  for (const char* args : {"--seed 99999999999999999999999", "--levels 99999999999999"}) {
    // The one-second limit ends the run soon if the number is accepted after all, and the status
    // then shows it.
    auto r = RunGame(std::string("--headless --max-seconds 1 ") + args + " " + Data());
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("needs a whole number"), std::string::npos) << args << "\n" << r.out;
  }
}

TEST_F(BadInput, ScriptFilesThatAreNotScriptsAreRefused) {
  fs::create_directories(dir / "folder");
  // The explicit length 13 is 7 for the first line, 1 for the NUL and 5 for the last line. Without
  // it the string would end at the NUL and leave a valid script.
  std::string nul("wait 1\n\0quit\n", 13);
  struct Case {
    std::string path;
    const char* mentions;
  };
  // /dev/zero never reaches an end, so it can be refused only by bounding what is read. The last
  // file does end, but holds 2097152 bytes.
  const std::vector<Case> cases = {
      {(dir / "folder").string(), "is a folder"},
      {"/dev/zero", "is larger than"},
      {Write("nul", nul), "NUL"},
      {Write("big", std::string(2 * 1024 * 1024, '\n')), "is larger than"},
  };
  for (auto& c : cases) {
    auto r = RunGame("--headless " + Data() + " --script " + c.path);
    EXPECT_EQ(r.status, 2) << c.path << "\n" << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.path << "\n" << r.out;
  }
}

TEST_F(BadInput, StartDuringPlayFailsTheStepInsteadOfRestartingTheLevel) {
  auto script = Write("s", "until LOBBY 30\nstart\nuntil IN_GAME 30\nstart\nquit\n");
  auto r = RunGame("--headless --seed 2 " + Data() + " --events " + (dir / "ev").string() + " --script " + script);
  // The script itself is well formed and only the state of the game makes the step fail, hence 1
  // and not 2.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("script line 4: start: the game is in IN_GAME, not in the LOBBY"), std::string::npos) << r.out;
  int starts = 0;
  std::ifstream in(dir / "ev");
  for (std::string line; std::getline(in, line);) starts += nlohmann::json::parse(line)["type"] == "level_start";
  // A second level_start would mean that the refused step had restarted the level anyway.
  EXPECT_EQ(starts, 1);
}

TEST_F(BadInput, BrokenContentExitsTwoNamingTheFile) {
  struct Case {
    const char* what;
    std::string file, text;
    const char* mentions;
  };
  std::string start = ReadFile(fs::path(HH_CONTENT_DIR) / "scenes/start.json");
  std::string tutorialAtZero = ReplaceFirst(start, "\"tutorialStartIndex\": 4", "\"tutorialStartIndex\": 0");
  // If the shipped file no longer holds the searched text, the case would run on good content;
  // this stops the test first.
  ASSERT_NE(tutorialAtZero, start);
  std::string build = ReadFile(fs::path(HH_CONTENT_DIR) / "build.json");
  // The doubled entry keeps its commas, so the file is still valid JSON and only the repetition
  // can be at fault.
  std::string repeated =
      ReplaceFirst(build, "\"scenes/loading.json\",", "\"scenes/loading.json\", \"scenes/loading.json\",");
  ASSERT_NE(repeated, build);
  std::string levelTime = ReplaceFirst(start, "\"levelStartIndex\": 5", "\"levelStartIndex\": \"five\"");
  ASSERT_NE(levelTime, start);
  const std::vector<Case> cases = {
      {"tutorial at the boot scene", "scenes/start.json", tutorialAtZero, "tutorialStartIndex 0"},
      {"repeated first scene", "build.json", repeated, "repeats scene 0"},
      {"wrong-typed member", "scenes/start.json", levelTime, "scenes/start.json/"},
  };
  for (auto& c : cases) {
    // Each case begins from the shipped content again, so the file it names is the only broken
    // one.
    fs::remove_all(dir / "c");
    auto content = ContentWith("c", c.file, c.text);
    auto r = RunGame("--headless --max-seconds 20 " + Data() + " --content " + content);
    EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.what << "\n" << r.out;
  }
}

TEST_F(BadInput, UnplayableSavedProgressIsBackedUpAndTheGameStartsFresh) {
  // 1e400 is beyond the largest double, about 1.8e308. The next two put displayLevel at 0, below
  // the 1 of a fresh start, and at the largest 32-bit int, which has no next level number. The
  // last two keep an ordinary displayLevel and vary level instead.
  const std::vector<std::string> records = {
      R"({"level":1e400})",
      R"({"level":1,"levelType":2,"levelCountToBonus":3,"displayLevel":0})",
      R"({"level":1,"levelType":2,"levelCountToBonus":3,"displayLevel":2147483647})",
      R"({"level":40,"levelType":2,"levelCountToBonus":3,"displayLevel":9})",
      R"({"level":0,"levelType":0,"levelCountToBonus":3,"displayLevel":9})",
  };
  auto script = Write("s", "until LOBBY 30\nquit\n");
  for (auto& text : records) {
    // A backup left by the previous record must not be there to answer for this one.
    fs::remove_all(dir / "data");
    // The prefs tool stores the text without judging it, so the bad record is first met by the
    // game. The single quotes keep the JSON's double quotes intact on the command line.
    ASSERT_EQ(RunGame(Data() + " prefs set DataLevel text '" + text + "'").status, 0);
    auto r = RunGame("--headless " + Data() + " --script " + script);
    EXPECT_EQ(r.status, 0) << text << "\n" << r.out;
    auto backup = RunGame(Data() + " prefs get DataLevel.bak");
    // The backup must match the record character for character; the added newline comes from the
    // prefs command's output.
    EXPECT_EQ(backup.out, text + "\n") << text;
    auto now = RunGame(Data() + " prefs get DataLevel");
    auto rec = nlohmann::json::parse(now.out);
    EXPECT_EQ(rec["displayLevel"], 1) << now.out;
    EXPECT_EQ(rec["level"], 1) << now.out;
  }
}

TEST_F(BadInput, LevelsCheckRefusesMapsTooLargeToLoad) {
  std::string grid;
  // Each row is 1000 cells wide: row 1 is the 4 cells "#S.S" plus 996 dots, and the others are
  // solid wall. Its two S cells match the one Human and one Monster of the groups line.
  for (int r = 0; r < 1000; ++r) grid += (r == 1 ? "#S.S" + std::string(996, '.') : std::string(1000, '#')) + "\n";
  auto map = Write("huge.map", "groups: Human 1, Monster 1\n---\n" + grid);
  auto r = RunGame("levels check " + map);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(map + ":3:1: the grid is 1000 x 1000 cells"), std::string::npos) << r.out;
  // Files that are not maps end the check too, with a message.
  r = RunGame("levels check /dev/zero " + dir.string());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("/dev/zero:1:1: the file is larger than"), std::string::npos) << r.out;
  // Both paths were given to one command, so the first bad file must not keep the second from
  // being reported.
  EXPECT_NE(r.out.find(dir.string() + ":1:1: cannot read the file"), std::string::npos) << r.out;
}

}  // namespace
