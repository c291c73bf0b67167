#pragma once
// A scratch folder per test and helpers for tests that run PlayerPrefs in a child process.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/player_prefs.h"

namespace prefs_test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hh_storage_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every PlayerPrefs test starts and ends with nothing open, so forked children inherit no
// SQLite connection.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::PlayerPrefs::Close(); }
  void TearDown() override { engine::PlayerPrefs::Close(); }
  std::string DbPath() const { return (dir.path / "save" / "prefs.db").string(); }
  ScratchDir dir;
};

}  // namespace prefs_test
