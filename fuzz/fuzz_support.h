#pragma once
// Shared by the fuzz entry points: a scratch content folder and quiet, bounded inputs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace hhfuzz {

/// A content folder made once per process under the temp directory: the shipped templates,
/// data and animations linked in, so that fuzzed files can name the real ones. Removed at exit.
const std::filesystem::path& ContentRoot();

/// Writes `size` bytes to `path` (relative to ContentRoot() unless absolute).
std::filesystem::path WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size);

}  // namespace hhfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
