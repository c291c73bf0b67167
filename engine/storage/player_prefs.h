#pragma once
// Named ints, floats and texts kept in one SQLite file. Every set or delete is its own committed
// transaction (WAL, synchronous=FULL), so a write that returned survives the process being
// killed and a power cut. Values are also cached in memory: reads never touch the disk.
// The file is held with an exclusive lock for as long as it is open, so a second running copy
// of the game is refused instead of writing over the first one's data.
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  enum class Type { Int, Float, String };
  struct Entry {
    std::string key;   ///< the name it was stored under, verbatim
    Type type;         ///< the kind of value last set under the key
    std::string text;  ///< the value printed: "42", "0.5" (shortest text that reads back exactly) or the raw text
  };

  /// Opens (creating folders and the file) the store at `path`, closing any store open before.
  /// False + message on failure (another running instance holds it, unreadable/corrupt file,
  /// no permission, disk full); the file is then left untouched and no store is open.
  static bool Open(const std::string& path, std::string* error = nullptr);
  /// Tests and fallback: same API, nothing on disk.
  static void OpenInMemory();
  /// Retries writes that failed earlier, then releases the file.
  static void Close();
  static bool IsOpen();
  /// False when in memory or closed.
  static bool IsPersistent();
  /// The most recent failure (Open or a write); empty after a successful Open. Valid until the next call.
  static const std::string& LastError();

  /// A key stored with another type answers the default.
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Every set is already committed; this only retries writes that failed (disk full, read-only).
  static void Save();
  /// Sorted by key (byte order).
  static std::vector<Entry> List();
  /// $XDG_DATA_HOME/hidehunt/prefs.db, or ~/.local/share/hidehunt/prefs.db.
  static std::string DefaultPath();
};

/// Changes held in memory only because writing them failed; 0 when everything is on disk.
int PlayerPrefsUnsavedCount();

}  // namespace engine
