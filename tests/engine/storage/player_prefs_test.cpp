/*
 * Tests the PlayerPrefs key-value store from outside, on real database files inside the scratch
 * folder that the PrefsTest fixture provides. PlayerPrefs is reached through static calls and
 * keeps one open store per process, so the tests follow an order: open, write, close or reopen,
 * then read back to see what reached the disk. Crashes, a second running instance and failing
 * writes need a process of their own. Those tests fork before the parent opens the store, let the
 * child report through pipes or its exit code, and reopen the file once the child has gone.
 */
#include "engine/storage/player_prefs.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/storage/prefs_tool.h"
#include "tests/engine/storage/prefs_test_support.h"

namespace {

using engine::LogCapture;
using engine::LogSeverity;
using engine::PlayerPrefs;
using prefs_test::PrefsTest;
using prefs_test::ReadBytes;
using prefs_test::WriteBytes;

// The explicit length of 3 keeps the bytes after the NUL. Built from the literal alone, the string
// would stop at "a".
std::string WithNul() { return std::string("a\0b", 3); }

TEST_F(PrefsTest, AllThreeTypesRoundTripInMemoryAndAcrossReopen) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"neg", -1}, {"min", std::numeric_limits<int>::min()}, {"max", std::numeric_limits<int>::max()}};
  // Reads are compared for exact equality, so these values cover a fraction with no exact binary
  // form (0.1f), a tiny negative exponent, the largest finite float and infinity. Any loss of
  // precision in storage would show.
  const std::vector<std::pair<std::string, float>> floats = {
      {"half", 0.5f}, {"tenth", 0.1f}, {"tiny", -1e-30f}, {"huge", std::numeric_limits<float>::max()},
      {"inf", std::numeric_limits<float>::infinity()}};
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"empty", ""}, {"utf8", "h\xC3\xA9llo \xE2\x9C\x93"}, {"nul", WithNul()}, {"long", std::string(100000, 'q')}};

  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  EXPECT_TRUE(PlayerPrefs::IsOpen());
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  for (auto& [k, v] : ints) PlayerPrefs::SetInt("i." + k, v);
  for (auto& [k, v] : floats) PlayerPrefs::SetFloat("f." + k, v);
  // NaN is kept out of the floats table because it compares unequal to itself, so EXPECT_EQ would
  // fail even on a correct round trip.
  PlayerPrefs::SetFloat("f.nan", std::numeric_limits<float>::quiet_NaN());
  for (auto& [k, v] : texts) PlayerPrefs::SetString("s." + k, v);

  // The first pass reads in the session that wrote the values. It ends by closing and reopening,
  // so the second pass can only get them from the file. The reopen at the end of the second pass
  // leaves the store open for the List checks below.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "same session" : "after reopen");
    // The default 7 appears in none of the tables, so a lost value can't be mistaken for a stored
    // one.
    for (auto& [k, v] : ints) EXPECT_EQ(PlayerPrefs::GetInt("i." + k, 7), v) << k;
    for (auto& [k, v] : floats) EXPECT_EQ(PlayerPrefs::GetFloat("f." + k, 7), v) << k;
    EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("f.nan", 7)));
    for (auto& [k, v] : texts) EXPECT_EQ(PlayerPrefs::GetString("s." + k, "dflt"), v) << k;
    PlayerPrefs::Close();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("i.max", 7), 7) << "a closed store answers defaults";
    ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  }

  // List: sorted by key, typed, values printed.
  auto list = PlayerPrefs::List();
  // The extra 1 is f.nan, which is in no table: 4 ints + 5 floats + 1 + 4 texts = 14 entries.
  ASSERT_EQ(list.size(), ints.size() + floats.size() + 1 + texts.size());
  // Strictly less, so this rules out duplicate keys as well as wrong order.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].key, list[i].key);
  std::map<std::string, PlayerPrefs::Entry> byKey;
  for (auto& e : list) byKey[e.key] = e;
  EXPECT_EQ(byKey["i.neg"].type, PlayerPrefs::Type::Int);
  EXPECT_EQ(byKey["i.neg"].text, "-1");
  EXPECT_EQ(byKey["f.half"].type, PlayerPrefs::Type::Float);
  EXPECT_EQ(byKey["f.half"].text, "0.5");
  EXPECT_EQ(byKey["f.tenth"].text, "0.1");
  // Parsed back instead of compared with fixed text: any spelling will do as long as it yields the
  // same float.
  EXPECT_EQ(std::strtof(byKey["f.huge"].text.c_str(), nullptr), std::numeric_limits<float>::max());
  EXPECT_EQ(byKey["s.nul"].type, PlayerPrefs::Type::String);
  EXPECT_EQ(byKey["s.nul"].text, WithNul());
}

TEST_F(PrefsTest, ReadingAnotherTypeGivesTheDefaultAndSettingChangesTheType) {
  PlayerPrefs::OpenInMemory();
  PlayerPrefs::SetInt("k", 5);
  // The stored int 5 isn't converted to 5.0f. A type mismatch counts as a missing value and gives
  // the caller's default.
  EXPECT_EQ(PlayerPrefs::GetFloat("k", 2.5f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 5);
  PlayerPrefs::SetString("k", "12");
  EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 9) << "text that looks like a number is still text";
  EXPECT_EQ(PlayerPrefs::GetString("k"), "12");
  PlayerPrefs::SetFloat("k", 1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetFloat("k"), 1.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("k"));
  EXPECT_EQ(PlayerPrefs::GetInt("absent", -3), -3);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllReachTheDisk) {
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetString("c", "x");
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  PlayerPrefs::DeleteKey("a");
  // Deleting a key that doesn't exist must do nothing and leave the other keys alone.
  PlayerPrefs::DeleteKey("never-there");
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));  // reopening closes first
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_TRUE(PlayerPrefs::HasKey("b"));
  PlayerPrefs::DeleteAll();
  // Set after DeleteAll to show that the store remains usable and that the deletion doesn't
  // swallow later writes. The final list must hold this one key.
  PlayerPrefs::SetInt("after", 3);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  auto list = PlayerPrefs::List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].key, "after");
}

TEST_F(PrefsTest, InMemoryStoreWritesNothingAndForgetsOnClose) {
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  PlayerPrefs::SetInt("disk", 1);
  // Switches stores without a Close in between. The disk store's value must survive this, which
  // the last reopen checks.
  PlayerPrefs::OpenInMemory();
  EXPECT_TRUE(PlayerPrefs::IsOpen());
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  EXPECT_FALSE(PlayerPrefs::HasKey("disk")) << "the memory store starts empty";
  PlayerPrefs::SetInt("mem", 2);
  EXPECT_EQ(PlayerPrefs::GetInt("mem"), 2);
  PlayerPrefs::Close();
  PlayerPrefs::OpenInMemory();
  EXPECT_FALSE(PlayerPrefs::HasKey("mem"));
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  EXPECT_EQ(PlayerPrefs::GetInt("disk"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("mem"));
}

// The fixture's SetUp has closed the store and nothing here opens one. The first set gives the
// only warning, the second is silent, yet the value can still be read back from memory.
TEST_F(PrefsTest, WritingWhileClosedWarnsOnceAndKeepsValuesForTheRun) {
  LogCapture log;
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "not open"));
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
}

TEST_F(PrefsTest, KeysAndValuesThatLookLikeSqlAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "'; DROP TABLE prefs; --", "Robert'); DELETE FROM prefs WHERE ('1'='1", "a\"b\"c", "%s%n%d", "?1", "  spaced  ",
      "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", "", WithNul(), "semi;colon"};
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  // Each string is stored as a key whose value is the next string, wrapping at the end: keys[0]
  // holds keys[1] and keys[9] holds keys[0]. Every string is thus tried both as key and as value.
  for (size_t i = 0; i < keys.size(); ++i) PlayerPrefs::SetString(keys[i], keys[(i + 1) % keys.size()]);
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  auto list = PlayerPrefs::List();
  ASSERT_EQ(list.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(PlayerPrefs::GetString(keys[i], "missing"), keys[(i + 1) % keys.size()]);
  EXPECT_FALSE(PlayerPrefs::HasKey("a")) << "the key with a NUL byte is not cut short";
}

// A child process writes and is killed; every write it reported as returned must be on disk.
struct KillCase {
  // Also used as the suffix of the generated test name, so it has to be a valid identifier part
  // without spaces.
  const char* name;
  bool selfKill;  // the child kills itself right after a set returns; otherwise the parent kills it mid-stream
  // GoogleTest finds this by argument-dependent lookup and prints the case name in failures.
  // Without it, the struct would be shown as raw bytes.
  friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }
};

class PrefsKillTest : public PrefsTest, public ::testing::WithParamInterface<KillCase> {};

// Write number i of the child's stream: a mix of types, overwrites and deletes.
void ChildWrite(int i) {
  // Writes run in groups of four. Write 0 sets i0, 1 sets f1, 2 sets s2, and 3 deletes i0 again
  // and sets last to 3. ExpectWrite mirrors this layout, so the two must change together.
  switch (i % 4) {
    case 0: PlayerPrefs::SetInt("i" + std::to_string(i), i); break;
    case 1: PlayerPrefs::SetFloat("f" + std::to_string(i), i * 0.25f); break;
    // The padding varies the value's length: i = 102 gives two x's followed by "102".
    case 2: PlayerPrefs::SetString("s" + std::to_string(i), std::string(i % 50, 'x') + std::to_string(i)); break;
    // One numbered write makes two store calls here. A kill between them can leave the delete done
    // and "last" still at its older value.
    default: PlayerPrefs::DeleteKey("i" + std::to_string(i - 3)); PlayerPrefs::SetInt("last", i);
  }
}

// Checks write i, given that lastReported is the highest number the parent received. The child may
// have finished one write more without reporting it. With lastReported = 138, key i132 must be
// gone (135 <= 138), and i136 is left unchecked because its delete is write 139, the one in doubt.
// With lastReported = 137, i136 must still be there, since 139 > 138.
void ExpectWrite(int i, int lastReported) {
  switch (i % 4) {
    case 0:
      // Write i + 3 deletes this key; just past the last report it may or may not have landed.
      if (i + 3 <= lastReported) {
        EXPECT_FALSE(PlayerPrefs::HasKey("i" + std::to_string(i))) << i;
      } else if (i + 3 > lastReported + 1) {
        EXPECT_EQ(PlayerPrefs::GetInt("i" + std::to_string(i), -1), i) << i;
      }
      break;
    case 1: EXPECT_EQ(PlayerPrefs::GetFloat("f" + std::to_string(i), -1), i * 0.25f) << i; break;
    case 2: EXPECT_EQ(PlayerPrefs::GetString("s" + std::to_string(i)), std::string(i % 50, 'x') + std::to_string(i)) << i; break;
    // Numbers with remainder 3 have no key of their own: their delete is checked under case 0, and
    // "last" at the end of the kill test.
    default: break;
  }
}

TEST_P(PrefsKillTest, EveryReturnedWriteSurvivesSigkill) {
  const bool selfKill = GetParam().selfKill;
  const int selfKillAfter = 137;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child opens its own store after the fork and leaves only by _exit or a signal, so it never
  // runs the parent's remaining test code.
  if (pid == 0) {
    close(fds[0]);
    if (!PlayerPrefs::Open(DbPath())) _exit(10);
    for (int i = 0;; ++i) {
      ChildWrite(i);
      // Sent only after ChildWrite has returned, so receiving i proves that write i was complete
      // from the caller's view. An int is small enough for a pipe write to be atomic, so a kill
      // can't leave half a number.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(11);
      // The signal is raised after the report, which lets the parent expect exactly selfKillAfter
      // as the last number.
      if (selfKill && i == selfKillAfter) raise(SIGKILL);
    }
  }
  // The parent has to drop its copy of the write end. Otherwise read would wait forever after the
  // child's death instead of returning end of file.
  close(fds[1]);
  int lastReported = -1, got = 0;
  // Reading goes on after the kill until the pipe is empty, because the child may have reported
  // more writes before the signal arrived. lastReported can therefore be above 300.
  while (read(fds[0], &got, sizeof got) == sizeof got) {
    lastReported = got;
    if (!selfKill && got == 300) kill(pid, SIGKILL);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A normal exit means the child failed early: 10 if the store didn't open, 11 if a report
  // couldn't be written.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  if (selfKill) {
    EXPECT_EQ(lastReported, selfKillAfter);
  }
  // The factor !selfKill is 1 or 0, so the minimum is 300 when the parent kills and 0 when the
  // child does.
  ASSERT_GE(lastReported, 300 * !selfKill);

  std::string error;
  ASSERT_TRUE(PlayerPrefs::Open(DbPath(), &error)) << error;
  for (int i = 0; i <= lastReported; ++i) ExpectWrite(i, lastReported);
  // "last" is set by every fourth write, so it can lag by up to three: with lastReported = 138 the
  // newest sure value is 135.
  EXPECT_GE(PlayerPrefs::GetInt("last"), lastReported - 3);
}

INSTANTIATE_TEST_SUITE_P(Kill, PrefsKillTest,
                         ::testing::Values(KillCase{"SelfKill", true}, KillCase{"KilledByParent", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, SecondInstanceIsRefusedWithAClearMessage) {
  // The child uses ready to say that it holds the store. The parent never writes to done; closing
  // it is the signal for the child to exit.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    // If the child kept this write end open, its own read on done would never see end of file and
    // it would hang.
    close(done[1]);
    if (!PlayerPrefs::Open(DbPath())) _exit(10);
    PlayerPrefs::SetInt("owner", 1);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(11);
    while (read(done[0], &c, 1) > 0) {
    }
    _exit(0);  // like a crash: no Close
  }
  // With this copy closed, a child that exits early makes the read below return 0 instead of
  // blocking.
  close(ready[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "child could not open the store";

  LogCapture log;
  std::string error;
  EXPECT_FALSE(PlayerPrefs::Open(DbPath(), &error));
  EXPECT_EQ(error, "another instance is using " + DbPath());
  EXPECT_EQ(PlayerPrefs::LastError(), error);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "another instance is using"));
  EXPECT_FALSE(PlayerPrefs::IsOpen());

  close(done[1]);
  int status = 0;
  // Waiting before the reopen matters: the child's hold on the file ends only when its process
  // does.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  // Once the other instance is gone the store opens, with what it wrote.
  ASSERT_TRUE(PlayerPrefs::Open(DbPath(), &error)) << error;
  EXPECT_EQ(PlayerPrefs::GetInt("owner"), 1);
  // A successful Open clears the message left by the refused one.
  EXPECT_TRUE(PlayerPrefs::LastError().empty());
}

// Builds a valid SQLite file with a table that isn't ours and returns its bytes as the baseline.
// The connection is closed before reading so that the bytes are final.
std::string ForeignDatabase(const std::filesystem::path& p) {
  sqlite3* db = nullptr;
  sqlite3_open(p.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes(id INTEGER, body TEXT); INSERT INTO notes VALUES(1, 'keep me');", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  return ReadBytes(p);
}

struct BadFileCase {
  const char* name;
  const char* expected;  // part of the error message
  // Creates the bad file at the given path and returns its content. A plain function pointer is
  // enough because the lambdas below capture nothing.
  std::string (*make)(const std::filesystem::path&);
  friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PrefsBadFileTest, IsRefusedAndLeftByteIdentical) {
  // Placed directly in the scratch folder instead of at DbPath(), because the "save" folder
  // doesn't exist yet. It also lets the scan at the end expect exactly one entry.
  std::filesystem::path p = dir.path / "prefs.db";
  std::string before = GetParam().make(p);
  // An empty result would mean that make produced no content, leaving nothing for Open to refuse.
  ASSERT_FALSE(before.empty());
  LogCapture log;
  std::string error;
  EXPECT_FALSE(PlayerPrefs::Open(p.string(), &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_NE(error.find(p.string()), std::string::npos) << "the message names the file: " << error;
  EXPECT_TRUE(log.Contains(LogSeverity::Error, GetParam().expected));
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  EXPECT_EQ(ReadBytes(p), before);
  // SQLite can create journal files next to a database. A refused Open must not leave one behind.
  for (auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename(), "prefs.db") << "left a side file: " << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsBadFileTest,
    ::testing::Values(
        BadFileCase{"Garbage", "damaged or not a prefs file",
                    [](const std::filesystem::path& p) {
                      std::string bytes(8192, '\0');
                      unsigned x = 12345;
                      // A fixed seed gives the same noise on every run. The byte is taken from bit
                      // 16 upwards because the low bits of such a generator repeat quickly, and
                      // unsigned overflow wraps by definition.
                      for (char& b : bytes) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
                      WriteBytes(p, bytes);
                      return bytes;
                    }},
        BadFileCase{"ShortText", "damaged or not a prefs file",
                    [](const std::filesystem::path& p) {
                      WriteBytes(p, "this is not a database, but it is the user's file\n");
                      return ReadBytes(p);
                    }},
        BadFileCase{"DamagedPages", "damaged",
                    [](const std::filesystem::path& p) {
                      // A real prefs file whose table pages were overwritten.
                      PlayerPrefs::Open(p.string());
                      // About 20,000 bytes of values, so the file grows well past the first 4096
                      // bytes that the damage loop skips.
                      for (int i = 0; i < 200; ++i) PlayerPrefs::SetString("k" + std::to_string(i), std::string(100, 'v'));
                      PlayerPrefs::Close();
                      std::string bytes = ReadBytes(p);
                      // Starting at 4096 keeps SQLite's header intact, so the file still looks
                      // like a database and the damage lies deeper. Changing every seventh byte
                      // spreads it over the rest.
                      for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
                      WriteBytes(p, bytes);
                      return bytes;
                    }},
        BadFileCase{"OtherProgramsDatabase", "another program", ForeignDatabase},
        BadFileCase{"OtherProgramsDatabaseWithNoTablesYet", "another program",
                    [](const std::filesystem::path& p) {
                      // Nothing in it but the other program's schema version.
                      sqlite3* db = nullptr;
                      sqlite3_open(p.c_str(), &db);
                      // Opening alone leaves no content on disk. Setting user_version makes SQLite
                      // write its first page, giving a real database without tables.
                      sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr);
                      sqlite3_close(db);
                      return ReadBytes(p);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, UnusablePathsAreRefusedWithAMessage) {
  // An ordinary file standing where the second case needs a folder, so creating the path below it
  // must fail.
  prefs_test::WriteBytes(dir.path / "plain", "a file, not a folder");
  struct Case {
    std::string path;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"", "no prefs path"},
      {(dir.path / "plain" / "prefs.db").string(), "cannot create folder"},
      {dir.path.string(), "is a folder"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PlayerPrefs::Open(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.path << ": " << error;
    EXPECT_FALSE(PlayerPrefs::IsOpen());
  }
  EXPECT_EQ(ReadBytes(dir.path / "plain"), "a file, not a folder");
}

TEST_F(PrefsTest, ReadOnlyFileIsRefused) {
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::Close();
  namespace fs = std::filesystem;
  fs::permissions(DbPath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadBytes(DbPath());
  // Returns 0 for the expected refusal, 1 if the store opened and 2 for a different message. The
  // numbers double as the child's exit codes below.
  auto attempt = [&]() -> int {
    std::string error;
    if (PlayerPrefs::Open(DbPath(), &error)) return 1;
    return error == "no permission to write " + DbPath() ? 0 : 2;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), 0) << PlayerPrefs::LastError();
  } else {
    // Root writes through file permissions, so the attempt runs as an unprivileged user.
    for (const fs::path& p : {dir.path, dir.path / "save"})
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // mkdtemp gives its folder to the owner alone. The loop above lets others pass through, so the
    // unprivileged child is stopped by the file's own permissions and not on the way to it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first: once setuid has given up root, the process may no longer change its
      // group.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(attempt());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened anyway, 2: other message, 3: could not drop privileges";
  }
  EXPECT_EQ(ReadBytes(DbPath()), before);
}

// Child exit codes name the check that failed.
int FailingDiskChild(const std::string& path) {
  if (!PlayerPrefs::Open(path)) return 10;
  PlayerPrefs::SetInt("before", 1);
  LogCapture log;
  // Any file write past one byte now fails, as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored because its default action would kill the process. Ignored, it lets an
  // oversized write fail with an error that the store can handle.
  rlimit lim{};
  getrlimit(RLIMIT_FSIZE, &lim);
  rlimit small = lim;
  // Only the soft limit drops. The hard limit keeps its old value, so the process can raise the
  // soft one again later without privileges.
  small.rlim_cur = 1;
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 11;
  PlayerPrefs::SetInt("before", 1);
  if (log.Count(LogSeverity::Error) != 0) return 26;  // an unchanged value needs no write
  const std::string big(64 * 1024, 'b');
  PlayerPrefs::SetString("big", big);
  if (PlayerPrefs::GetString("big") != big) return 12;  // kept for this run
  if (!log.Contains(LogSeverity::Error, "cannot save prefs to " + path)) return 13;
  if (PlayerPrefs::LastError().find("cannot save prefs") == std::string::npos) return 14;
  PlayerPrefs::SetInt("x", 2);
  PlayerPrefs::DeleteKey("before");
  if (log.Count(LogSeverity::Error) != 1) return 15;  // one message for the run of failures
  // The held changes are big, x and the deletion of "before": a delete counts as an unsaved change
  // too.
  if (engine::PlayerPrefsUnsavedCount() != 3) return 16;
  std::ostringstream out, err;
  // The tool returns 3 when the value was accepted but couldn't be saved. "t" is kept in memory
  // like the others and reaches the disk with the Save below.
  if (engine::RunPrefsTool({"set", "t", "int", "5"}, out, err) != 3) return 17;
  if (err.str().find("cannot save prefs") == std::string::npos) return 18;
  // Space comes back: Save puts every held change on disk.
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 19;
  PlayerPrefs::Save();
  if (engine::PlayerPrefsUnsavedCount() != 0) return 20;
  if (!log.Contains(LogSeverity::Info, "works again")) return 21;
  // Failing again; this time the next successful set carries the held change along.
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 22;
  PlayerPrefs::SetInt("z", 4);
  if (engine::PlayerPrefsUnsavedCount() != 1) return 23;
  if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 24;
  // Two changes are pending in this call, z from the failed attempt and y itself, and both must be
  // written for the count to return to 0.
  PlayerPrefs::SetInt("y", 3);
  if (engine::PlayerPrefsUnsavedCount() != 0) return 25;
  return 0;  // exits without Close: what Save wrote must already be durable
}

TEST_F(PrefsTest, FailingWritesAreLoggedKeptInMemoryAndSavedLater) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The size limit and the ignored signal apply to the whole process, so they are confined to a
  // child.
  if (pid == 0) _exit(FailingDiskChild(DbPath()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "failed check number " << WEXITSTATUS(status);
  ASSERT_TRUE(PlayerPrefs::Open(DbPath()));
  EXPECT_EQ(PlayerPrefs::GetString("big").size(), 64u * 1024u);
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("t"), 5);
  EXPECT_EQ(PlayerPrefs::GetInt("z"), 4);
  EXPECT_EQ(PlayerPrefs::GetInt("y"), 3);
  // "before" was on disk before the writes began to fail, so its absence shows that the held
  // deletion was saved as well.
  EXPECT_FALSE(PlayerPrefs::HasKey("before"));
}

TEST_F(PrefsTest, DefaultPathFollowsXdgDataHome) {
  // Copies the value, since later setenv calls may invalidate getenv's pointer, and keeps "unset"
  // distinct from "set but empty" so that restore can bring back either.
  auto saved = [](const char* n) { const char* v = std::getenv(n); return v ? std::optional<std::string>(v) : std::nullopt; };
  auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  setenv("XDG_DATA_HOME", "/data/x", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(PlayerPrefs::DefaultPath(), "/data/x/hidehunt/prefs.db");
  // A relative XDG_DATA_HOME is treated as if it were unset, and the path falls back to the one
  // under HOME.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(PlayerPrefs::DefaultPath(), "/home/u/.local/share/hidehunt/prefs.db");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PlayerPrefs::DefaultPath(), "/home/u/.local/share/hidehunt/prefs.db");
  auto restore = [](const char* n, const std::optional<std::string>& v) { v ? setenv(n, v->c_str(), 1) : unsetenv(n); };
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
