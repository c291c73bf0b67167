/*
 * Turns names into paths under one root folder and reads, writes, checks and deletes files there.
 * The file operations all go through PathOf, which first judges the text of the name, then
 * resolves links and compares the result with the root. An empty path means the name was refused,
 * and callers test for that before they touch the disk. An instance holds just its root; the data
 * folder is a separate process-wide string.
 */
#include "engine/net/file_cache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string DefaultDataFolder() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/hidehunt";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/hidehunt";
  return "hidehunt-data";
}

// The default is worked out on the first call, so later changes to the environment are not seen
// until SetDataFolder is given an empty string.
std::string& Folder() {
  static std::string f = DefaultDataFolder();
  return f;
}

// A name is a relative path of plain parts: nothing that could climb out or name a device.
bool NameIsSafe(std::string_view name) {
  if (name.empty() || name.size() > 512 || name.front() == '/') return false;
  size_t start = 0;
  // The `<=` catches a trailing slash: for "a/" the second round has start 2, equal to the size,
  // and the empty part there is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

FileCache::FileCache(std::string root) : root_(std::move(root)) {
  // An error here is dropped; Write makes the folders again and reports the failure then.
  std::error_code ec;
  fs::create_directories(root_, ec);
}

std::string FileCache::PathOf(std::string_view name) const {
  if (!NameIsSafe(name)) return {};
  std::error_code ec;
  // weakly_canonical resolves the links of the part that exists and only tidies the rest, so a
  // file not yet written gets a path too.
  fs::path rootPath = fs::weakly_canonical(fs::absolute(root_, ec), ec);
  fs::path full = fs::weakly_canonical(rootPath / fs::path(name), ec);
  if (ec) return {};
  // Resolving links must not lead out of the folder either.
  auto r = rootPath.begin();
  auto f = full.begin();
  // Compared part by part, because a plain text prefix would let /x/cache2 pass for /x/cache.
  for (; r != rootPath.end(); ++r, ++f)
    if (f == full.end() || *r != *f) return {};
  // The name resolved to the root folder itself, which is not a file in it.
  if (f == full.end()) return {};
  return full.string();
}

bool FileCache::Write(std::string_view name, std::string_view bytes, std::string* error) const {
  std::string path = PathOf(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (path.empty()) return fail("the name '" + std::string(name) + "' is not allowed in the cache");
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) return fail("cannot make the folder for " + path + ": " + ec.message());
  // The temporary file lies beside its target so that the rename stays on one file system; the
  // process id keeps two running programs from sharing it.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot write " + tmp);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Each call stands before `&& ok`, so it runs even after an earlier failure and the file is
    // always closed. The fsync puts the bytes on disk before the rename makes them visible.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      fs::remove(tmp, ec);
      return fail("cannot write " + tmp + " (disk full?)");
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return fail("cannot replace " + path + ": " + ec.message());
  }
  return true;
}

std::optional<std::string> FileCache::Read(std::string_view name, size_t maxBytes) const {
  std::string path = PathOf(name);
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto size = fs::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file that shrank after its size was read gives no result instead of a partial one.
  if (static_cast<size_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

bool FileCache::Exists(std::string_view name) const {
  std::string path = PathOf(name);
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileCache::Remove(std::string_view name) const {
  std::string path = PathOf(name);
  std::error_code ec;
  return !path.empty() && fs::remove(path, ec);
}

const std::string& FileCache::DataFolder() { return Folder(); }
// Caches already built keep their own copy of the root and do not move.
void FileCache::SetDataFolder(const std::string& folder) { Folder() = folder.empty() ? DefaultDataFolder() : folder; }

}  // namespace engine
