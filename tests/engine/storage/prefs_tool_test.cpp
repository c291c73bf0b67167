/*
 * Runs the prefs command-line tool in-process against an in-memory store. RunTool passes an
 * argument list to RunPrefsTool and collects its exit code and both output streams, while direct
 * PlayerPrefs calls prepare the state and check the effect. The tests tell three results apart: 0
 * for success, 1 for a key that isn't there, and 2 for refused input or no open store.
 */
#include "engine/storage/prefs_tool.h"

#include <cstdlib>
#include <sstream>

#include "engine/storage/player_prefs.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace {

using engine::PlayerPrefs;
using engine::RunPrefsTool;

struct ToolResult {
  int code;
  std::string out, err;
};

// Fresh streams for each call, so a result holds the output of that one command.
ToolResult RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunPrefsTool(args, out, err);
  return {code, out.str(), err.str()};
}

class PrefsToolTest : public prefs_test::PrefsTest {
 protected:
  // Replaces the base SetUp, which would leave the store closed. The inherited TearDown still
  // closes it.
  void SetUp() override { PlayerPrefs::OpenInMemory(); }
};

TEST_F(PrefsToolTest, SetGetListDeleteWorkOnTheOpenStore) {
  EXPECT_EQ(RunTool({"set", "gold", "int", "-42"}).code, 0);
  EXPECT_EQ(RunTool({"set", "volume", "float", "0.1"}).code, 0);
  EXPECT_EQ(RunTool({"set", "name", "text", "a b\tc"}).code, 0);
  EXPECT_EQ(RunTool({"set", "plus", "int", "+8"}).code, 0);
  EXPECT_EQ(PlayerPrefs::GetInt("plus"), 8);
  // Removed so that the exact listing below has four rows.
  PlayerPrefs::DeleteKey("plus");
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), -42);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "a b\tc");

  auto get = RunTool({"get", "volume"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(std::strtof(get.out.c_str(), nullptr), 0.1f) << "float text reads back exactly: " << get.out;
  EXPECT_EQ(RunTool({"get", "name"}).out, "a b\tc\n") << "get prints the raw value";

  PlayerPrefs::SetString("line\nkey", "back\\slash");
  auto list = RunTool({"list"});
  EXPECT_EQ(list.code, 0);
  // Rows are sorted by key, with tabs between fields and a newline at the end. Tabs, newlines and
  // backslashes inside keys or values are therefore escaped here, whereas get prints them raw.
  EXPECT_EQ(list.out,
            "gold\tint\t-42\n"
            "line\\nkey\ttext\tback\\\\slash\n"
            "name\ttext\ta b\\tc\n"
            "volume\tfloat\t0.1\n");

  EXPECT_EQ(RunTool({"delete", "gold"}).code, 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("gold"));
  EXPECT_EQ(RunTool({"delete", "gold"}).code, 0) << "deleting an absent key is fine";
  auto absent = RunTool({"get", "gold"});
  EXPECT_EQ(absent.code, 1);
  EXPECT_TRUE(absent.out.empty());
  EXPECT_NE(absent.err.find("gold"), std::string::npos);
}

TEST_F(PrefsToolTest, BadInputIsRefusedAndChangesNothing) {
  // The existing value that every refused command below must leave alone.
  PlayerPrefs::SetInt("k", 7);
  struct Case {
    std::vector<std::string> args;
    const char* err;  // part of the message
  };
  // The numeric cases cover partial parses ("12x", "1.5 "), signs without digits, and overflow:
  // 99999999999 exceeds the int maximum of 2147483647, and 1e99 is beyond the largest float, about
  // 3.4e38.
  const std::vector<Case> cases = {
      {{}, "usage"},
      {{"frobnicate"}, "usage"},
      {{"list", "extra"}, "usage"},
      {{"get"}, "usage"},
      {{"set", "k", "int"}, "usage"},
      {{"set", "k", "int", "1", "2"}, "usage"},
      {{"delete"}, "usage"},
      {{"set", "k", "double", "1"}, "unknown type"},
      {{"set", "k", "int", "12x"}, "not an integer"},
      {{"set", "k", "int", ""}, "not an integer"},
      {{"set", "k", "int", "1.5"}, "not an integer"},
      {{"set", "k", "int", "+-1"}, "not an integer"},
      {{"set", "k", "int", "+"}, "not an integer"},
      {{"set", "k", "int", "99999999999"}, "out of the int range"},
      {{"set", "k", "float", "abc"}, "not a number"},
      {{"set", "k", "float", "1.5 "}, "not a number"},
      {{"set", "k", "float", " 1.5"}, "not a number"},
      {{"set", "k", "float", "nan"}, "not a finite"},
      {{"set", "k", "float", "1e99"}, "not a finite"},
  };
  for (auto& c : cases) {
    auto r = RunTool(c.args);
    std::string joined;
    // Brackets make empty arguments and stray spaces visible in failure messages.
    for (auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(r.code, 2) << joined;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << joined << " -> " << r.err;
    EXPECT_TRUE(r.out.empty()) << joined;
  }
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 7);
  // Still one entry, so no refused command added a key.
  EXPECT_EQ(PlayerPrefs::List().size(), 1u);
}

TEST_F(PrefsToolTest, ReportsWhenNoStoreIsOpen) {
  PlayerPrefs::Close();
  auto r = RunTool({"list"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("no prefs store is open"), std::string::npos);
}

}  // namespace
