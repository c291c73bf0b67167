/*
 * Builds a scratch content folder on first use and writes fuzz inputs into it. The shipped files
 * appear there as symlinks, while scenes and levels start empty to receive the input. An empty
 * Root() means the folder has not been set up yet, and later calls just return the stored path.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace hhfuzz {
namespace fs = std::filesystem;

namespace {
fs::path& Root() {
  static fs::path root;
  return root;
}

void RemoveRoot() {
  std::error_code ec;
  if (!Root().empty()) fs::remove_all(Root(), ec);
}

// Errors from listing or linking are dropped, so a missing source folder simply leaves `to` empty.
void LinkEach(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  std::error_code ec;
  for (auto& e : fs::directory_iterator(from, ec)) fs::create_symlink(e.path(), to / e.path().filename(), ec);
}
}  // namespace

const fs::path& ContentRoot() {
  if (Root().empty()) {
    fs::path shipped = HH_CONTENT_DIR;
    Root() = fs::temp_directory_path() / ("hidehunt-fuzz-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; remove_all deletes symlinks,
    // not the files they point to.
    fs::remove_all(Root());
    LinkEach(shipped / "templates", Root() / "templates");
    LinkEach(shipped / "data", Root() / "data");
    LinkEach(shipped / "anim", Root() / "anim");
    fs::create_directories(Root() / "scenes");
    fs::create_directories(Root() / "levels");
    // The fuzzed scene and map are the only scenes of this build.
    std::ofstream(Root() / "build.json") << R"({"scenes": ["scenes/fuzz.json", "levels/fuzz.map"]})";
    // Registered after Root()'s static was constructed, so at exit the handler runs before that
    // path is destroyed.
    std::atexit(RemoveRoot);
  }
  return Root();
}

fs::path WriteInput(const fs::path& path, const uint8_t* data, size_t size) {
  // An absolute path never calls ContentRoot(), so no scratch folder is made for it.
  fs::path p = path.is_absolute() ? path : ContentRoot() / path;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p;
}

}  // namespace hhfuzz
