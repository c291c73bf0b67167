#include "engine/storage/player_prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <variant>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks files this code created, so a foreign SQLite file given by mistake is refused, not altered.
constexpr int APPLICATION_ID = 0x48485046;  // "HHPF"
constexpr int SCHEMA_VERSION = 1;
// Long enough to ride out a previous copy of the game that is just exiting.
constexpr int BUSY_TIMEOUT_MS = 100;

using Value = std::variant<int, float, std::string>;  // index matches PlayerPrefs::Type

struct PendingLog {
  LogSeverity severity;
  std::string text;
};

struct Store {
  std::mutex mutex;
  bool open = false;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  std::string path;  // as the caller gave it, for messages
  std::map<std::string, Value> cache;
  std::set<std::string> unsaved;  // keys whose row on disk differs from the cache
  bool unsavedDeleteAll = false;  // a DeleteAll that never reached the disk
  bool failing = false;           // inside a run of failed writes: logged once, not per write
  bool warnedClosed = false;
  std::string lastError;
  std::vector<PendingLog> logs;  // written after the lock is released, so a log listener may use prefs
};

Store& S() {
  static Store s;
  return s;
}

// Holds the store's lock and writes queued log lines once it is released.
class Locked {
 public:
  Locked() : lock(S().mutex) {}
  ~Locked() {
    std::vector<PendingLog> out;
    out.swap(S().logs);
    lock.unlock();
    for (auto& l : out) Log::Write(l.severity, l.text);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  std::unique_lock<std::mutex> lock;
};

void QueueLog(LogSeverity s, std::string text) { S().logs.push_back({s, std::move(text)}); }

std::string FloatText(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string ValueText(const Value& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<int>(v));
    case 1: return FloatText(std::get<float>(v));
    default: return std::get<std::string>(v);
  }
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void FinalizeStatements(Store& s) {
  for (sqlite3_stmt** st : {&s.upsert, &s.erase, &s.eraseAll}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
}

// Writes the cache's state of one key to disk: its row, or no row if the key is gone.
bool WriteKey(Store& s, const std::string& key) {
  auto it = s.cache.find(key);
  sqlite3_stmt* st = it == s.cache.end() ? s.erase : s.upsert;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (it != s.cache.end()) {
    const Value& v = it->second;
    sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
    switch (v.index()) {
      case 0: sqlite3_bind_int64(st, 3, std::get<int>(v)); break;
      case 1: {
        float f = std::get<float>(v);
        // SQLite turns a NaN REAL into NULL, so non-finite floats are kept as their text.
        if (std::isfinite(f)) {
          sqlite3_bind_double(st, 3, f);
        } else {
          std::string t = FloatText(f);
          sqlite3_bind_text(st, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        break;
      }
      default: {
        const std::string& t = std::get<std::string>(v);
        sqlite3_bind_text(st, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      }
    }
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

void NoteWriteFailure(Store& s) {
  s.lastError = "cannot save prefs to " + s.path + ": " + sqlite3_errmsg(s.db) +
                " (changes are kept in memory for this run)";
  if (!s.failing) QueueLog(LogSeverity::Error, s.lastError);
  s.failing = true;
}

void NoteWriteSuccess(Store& s) {
  if (s.failing) QueueLog(LogSeverity::Info, "prefs: saving to " + s.path + " works again");
  s.failing = false;
}

// Puts every change that missed the disk there in one transaction.
bool Flush(Store& s) {
  if (!s.db) return true;
  if (s.unsaved.empty() && !s.unsavedDeleteAll) return true;
  bool ok = Exec(s.db, "BEGIN IMMEDIATE");
  if (ok && s.unsavedDeleteAll) {
    ok = sqlite3_step(s.eraseAll) == SQLITE_DONE;
    sqlite3_reset(s.eraseAll);
    // Everything set after the DeleteAll must be rewritten: the delete removed it again.
    for (auto it = s.cache.begin(); ok && it != s.cache.end(); ++it) ok = WriteKey(s, it->first);
  } else {
    for (auto it = s.unsaved.begin(); ok && it != s.unsaved.end(); ++it) ok = WriteKey(s, *it);
  }
  if (ok) ok = Exec(s.db, "COMMIT");
  if (!ok) {
    NoteWriteFailure(s);
    if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
    return false;
  }
  s.unsaved.clear();
  s.unsavedDeleteAll = false;
  NoteWriteSuccess(s);
  return true;
}

// One committed write for one changed key; when earlier writes failed they go along with it.
void Persist(Store& s, const std::string& key) {
  if (!s.db) return;
  if (!s.unsaved.empty() || s.unsavedDeleteAll) {
    s.unsaved.insert(key);
    Flush(s);
    return;
  }
  if (WriteKey(s, key)) {
    NoteWriteSuccess(s);
  } else {
    s.unsaved.insert(key);
    NoteWriteFailure(s);
  }
}

void CloseStore(Store& s) {
  if (s.db) {
    if (!Flush(s)) {
      QueueLog(LogSeverity::Error, std::to_string(s.unsaved.size() + (s.unsavedDeleteAll ? 1 : 0)) +
                                       " prefs changes could not be saved to " + s.path);
    }
    FinalizeStatements(s);
    sqlite3_close_v2(s.db);
    s.db = nullptr;
  }
  s.open = false;
  s.cache.clear();
  s.unsaved.clear();
  s.unsavedDeleteAll = false;
  s.failing = false;
  s.warnedClosed = false;
  s.path.clear();
}

// Writes made while nothing is open still work for this run, in memory.
void EnsureOpenForWrite(Store& s, const std::string& key) {
  if (s.open) return;
  s.open = true;
  if (!s.warnedClosed) {
    QueueLog(LogSeverity::Warning, "PlayerPrefs is not open; \"" + key + "\" and later changes are kept in memory only");
    s.warnedClosed = true;
  }
}

// Floats compare by bits, so -0 replaces 0 and a NaN is not written over and over.
bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == 1) return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

template <class T>
T GetTyped(const std::string& key, const T& defaultValue) {
  Locked lock;
  auto& s = S();
  auto it = s.cache.find(key);
  if (it == s.cache.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

void SetValue(const std::string& key, Value v) {
  Locked lock;
  auto& s = S();
  EnsureOpenForWrite(s, key);
  // Games often set the same value every frame; what is on disk already needs no commit.
  auto it = s.cache.find(key);
  if (it != s.cache.end() && SameValue(it->second, v) && !s.unsaved.count(key) && !s.unsavedDeleteAll) return;
  s.cache[key] = std::move(v);
  Persist(s, key);
}

// --- opening -------------------------------------------------------------------------------------

enum class ReadFailure { None, Busy, Corrupt, Other };

ReadFailure Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ReadFailure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ReadFailure::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ReadFailure::Corrupt;
    default: return ReadFailure::Other;
  }
}

// Runs one statement that yields a single value; rc receives the first failure.
bool QueryText(sqlite3* db, const char* sql, std::string& out, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return false;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    out = t ? reinterpret_cast<const char*>(t) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    out.clear();
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_OK;
}

struct Opener {
  Store& s;
  const std::string& path;
  sqlite3* db = nullptr;
  std::string error;

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool FailSql(int rc, const std::string& doing) {
    switch (Classify(rc)) {
      case ReadFailure::Busy: return Fail("another instance is using " + path);
      case ReadFailure::Corrupt:
        return Fail(path + " is damaged or not a prefs file (" + sqlite3_errstr(rc & 0xff) + "); it was left as it is");
      default: return Fail("cannot " + doing + " " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
  }

  bool Run() {
    if (path.empty()) return Fail("no prefs path given");
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec) return Fail("cannot resolve " + path + ": " + ec.message());
    fs::path dir = abs.parent_path();
    if (!dir.empty() && !fs::is_directory(dir, ec)) {
      fs::create_directories(dir, ec);
      if (ec) return Fail("cannot create folder " + dir.string() + ": " + ec.message());
    }
    if (fs::is_directory(abs, ec)) return Fail(path + " is a folder, not a prefs file");

    // An absolute path keeps SQLite from reading "file:..." or ":memory:" as anything but a file name.
    int rc = sqlite3_open_v2(abs.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return FailSql(rc, "open");
    if (sqlite3_db_readonly(db, "main") == 1) return Fail("no permission to write " + path);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);

    // Exclusive mode never gives the file lock back until close: that is what keeps a second
    // copy of the game out. Set before the first read so WAL needs no shared-memory file.
    if (!Exec(db, "PRAGMA locking_mode=EXCLUSIVE")) return FailSql(sqlite3_errcode(db), "open");

    // Look before writing anything: a damaged or foreign file must stay byte-identical.
    bool isNew = false;
    if (!Inspect(isNew)) return false;

    std::string mode;
    if (!QueryText(db, "PRAGMA journal_mode=WAL", mode, rc)) return FailSql(rc, "write");
    if (mode != "wal") QueueLog(LogSeverity::Warning, "prefs: " + path + " stays in " + mode + " journal mode");
    if (!Exec(db, "PRAGMA synchronous=FULL")) return FailSql(sqlite3_errcode(db), "write");
    if (isNew) {
      std::string sql = "BEGIN IMMEDIATE;"
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL);"
                        "PRAGMA application_id=" + std::to_string(APPLICATION_ID) + ";"
                        "PRAGMA user_version=" + std::to_string(SCHEMA_VERSION) + ";"
                        "COMMIT;";
      if (!Exec(db, sql.c_str())) {
        rc = sqlite3_errcode(db);
        if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
        return FailSql(rc, "write");
      }
    }
    return PrepareAndLoad();
  }

  bool Inspect(bool& isNew) {
    int rc = 0;
    // BEGIN EXCLUSIVE takes the lock at once, so two copies starting together cannot both pass.
    if (!Exec(db, "BEGIN EXCLUSIVE")) return FailSql(sqlite3_errcode(db), "read");
    std::string check, appId, tables, version;
    bool ok = QueryText(db, "PRAGMA quick_check", check, rc) && QueryText(db, "PRAGMA application_id", appId, rc) &&
              QueryText(db, "PRAGMA user_version", version, rc) &&
              QueryText(db, "SELECT count(*) FROM sqlite_master", tables, rc);
    Exec(db, "COMMIT");
    if (!ok) return FailSql(rc, "read");
    if (check != "ok") return Fail(path + " is damaged (" + check + "); it was left as it is");
    if (appId == std::to_string(APPLICATION_ID)) {
      if (std::atoi(version.c_str()) > SCHEMA_VERSION)
        return Fail(path + " was written by a newer version of the game; it was left as it is");
      return true;
    }
    // A file is new to us only when nothing has marked it yet: another program may set its
    // schema version before it creates a single table.
    if (appId == "0" && tables == "0" && version == "0") {
      isNew = true;
      return true;
    }
    return Fail(path + " is an SQLite file of another program, not a prefs file; it was left as it is");
  }

  bool Prepare(const char* sql, sqlite3_stmt** st) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    return rc == SQLITE_OK || FailSql(rc, "read");
  }

  bool PrepareAndLoad() {
    if (!Prepare("INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                 "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                 &s.upsert) ||
        !Prepare("DELETE FROM prefs WHERE key = ?1", &s.erase) || !Prepare("DELETE FROM prefs", &s.eraseAll))
      return false;
    sqlite3_stmt* st = nullptr;
    if (!Prepare("SELECT key, type, value FROM prefs", &st)) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) LoadRow(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return FailSql(rc, "read");
    return true;
  }

  void LoadRow(sqlite3_stmt* st) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
    int type = sqlite3_column_int(st, 1);
    if (type == 0) {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        QueueLog(LogSeverity::Warning, "prefs: ignoring \"" + key + "\": integer out of range");
        return;
      }
      s.cache[key] = static_cast<int>(v);
    } else if (type == 1) {
      float f = 0;
      if (sqlite3_column_type(st, 2) == SQLITE_TEXT) {
        std::string t(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
        auto r = std::from_chars(t.data(), t.data() + t.size(), f);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
          QueueLog(LogSeverity::Warning, "prefs: ignoring \"" + key + "\": unreadable float \"" + t + "\"");
          return;
        }
      } else {
        f = static_cast<float>(sqlite3_column_double(st, 2));
      }
      s.cache[key] = f;
    } else if (type == 2) {
      const void* b = sqlite3_column_blob(st, 2);
      s.cache[key] = std::string(b ? static_cast<const char*>(b) : "", sqlite3_column_bytes(st, 2));
    } else {
      QueueLog(LogSeverity::Warning, "prefs: ignoring \"" + key + "\": unknown type " + std::to_string(type));
    }
  }
};

}  // namespace

bool PlayerPrefs::Open(const std::string& path, std::string* error) {
  Locked lock;
  auto& s = S();
  CloseStore(s);
  Opener op{s, path, nullptr, {}};
  if (!op.Run()) {
    FinalizeStatements(s);
    if (op.db) sqlite3_close_v2(op.db);
    s.cache.clear();
    s.lastError = op.error;
    QueueLog(LogSeverity::Error, "prefs: " + op.error);
    if (error) *error = op.error;
    return false;
  }
  s.db = op.db;
  s.path = path;
  s.open = true;
  s.lastError.clear();
  if (error) error->clear();
  return true;
}

void PlayerPrefs::OpenInMemory() {
  Locked lock;
  auto& s = S();
  CloseStore(s);
  s.open = true;
  s.lastError.clear();
}

void PlayerPrefs::Close() {
  Locked lock;
  CloseStore(S());
}

bool PlayerPrefs::IsOpen() {
  Locked lock;
  return S().open;
}

bool PlayerPrefs::IsPersistent() {
  Locked lock;
  return S().db != nullptr;
}

const std::string& PlayerPrefs::LastError() {
  Locked lock;
  return S().lastError;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return GetTyped<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return GetTyped<float>(key, defaultValue); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetTyped<std::string>(key, defaultValue);
}

void PlayerPrefs::SetInt(const std::string& key, int value) { SetValue(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { SetValue(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { SetValue(key, value); }

bool PlayerPrefs::HasKey(const std::string& key) {
  Locked lock;
  return S().cache.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Locked lock;
  auto& s = S();
  if (s.cache.erase(key) == 0 && !s.unsaved.count(key)) return;  // nothing on disk to remove either
  Persist(s, key);
}

void PlayerPrefs::DeleteAll() {
  Locked lock;
  auto& s = S();
  s.cache.clear();
  if (!s.db) return;
  s.unsaved.clear();
  s.unsavedDeleteAll = true;
  Flush(s);
}

void PlayerPrefs::Save() {
  Locked lock;
  Flush(S());
}

std::vector<PlayerPrefs::Entry> PlayerPrefs::List() {
  Locked lock;
  std::vector<Entry> out;
  out.reserve(S().cache.size());
  for (auto& [key, v] : S().cache) out.push_back({key, static_cast<Type>(v.index()), ValueText(v)});
  return out;
}

std::string PlayerPrefs::DefaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules say a relative value is invalid and must be ignored.
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "hidehunt" / "prefs.db").string();
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return (fs::path("hidehunt") / "prefs.db").string();
  return (fs::path(home) / ".local" / "share" / "hidehunt" / "prefs.db").string();
}

int PlayerPrefsUnsavedCount() {
  Locked lock;
  auto& s = S();
  return static_cast<int>(s.unsaved.size()) + (s.unsavedDeleteAll ? 1 : 0);
}

}  // namespace engine
