// Scripts for --script as a bot author could write them.
#include <unistd.h>

#include <filesystem>

#include "apps/script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("hidehunt-fuzz-script-" + std::to_string(::getpid()));
  hhfuzz::WriteInput(file, data, size);
  std::string error;
  hidehunt::ParseScript(file.string(), error);
  std::filesystem::remove(file);
  return 0;
}
