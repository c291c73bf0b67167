/*
 * Writes interleaved stereo floats as a 16-bit PCM WAV file: a 44-byte header with sizes worked
 * out from the sample count, then the samples. Put16 and Put32 emit the low byte first, as the
 * format requires, whatever the host's byte order.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "engine/audio/audio.h"

namespace engine {
namespace {
void Put32(std::ofstream& f, uint32_t v) {
  char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  f.write(b, 4);
}
void Put16(std::ofstream& f, uint16_t v) {
  char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  f.write(b, 2);
}
}  // namespace

bool WriteWav(const std::string& path, const std::vector<float>& stereo, int sampleRate) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
  f.write("RIFF", 4);
  // The 36 bytes are what follows this field before the samples: 4 for "WAVE", 24 for the format
  // chunk and 8 for the data chunk's header.
  Put32(f, 36 + dataBytes);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 2);
  Put32(f, static_cast<uint32_t>(sampleRate));
  Put32(f, static_cast<uint32_t>(sampleRate) * 4);
  Put16(f, 4);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, dataBytes);
  for (float x : stereo) {
    // Out-of-range samples are clamped here, so a clipped mix shows as full-scale samples.
    long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  return static_cast<bool>(f);
}

}  // namespace engine
