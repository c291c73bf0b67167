#pragma once
// Files the services keep between runs (downloaded creatives, queued analytics), under one
// folder of the data folder. Every name is checked before it touches the disk: no absolute
// path, no "..", no empty part, and the resolved path must stay inside the folder, so a name
// that came from a server can never reach a file elsewhere. Writes go to a temporary file that
// is renamed over the old one, so a crash leaves either the old file or the new one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileCache {
 public:
  /// `root` is made when missing.
  explicit FileCache(std::string root);
  const std::string& root() const { return root_; }

  /// The full path of `name` inside the folder, or empty when the name is refused.
  std::string PathOf(std::string_view name) const;
  bool Write(std::string_view name, std::string_view bytes, std::string* error = nullptr) const;
  /// The file's bytes; none when refused, missing, unreadable or longer than `maxBytes`.
  std::optional<std::string> Read(std::string_view name, size_t maxBytes = 64u << 20) const;
  bool Exists(std::string_view name) const;
  bool Remove(std::string_view name) const;

  /// The data folder every service cache lives under (--data-dir, else the XDG data folder).
  static const std::string& DataFolder();
  static void SetDataFolder(const std::string& folder);

 private:
  std::string root_;
};

}  // namespace engine
