#pragma once
// A sound: samples in [-1, 1], mono (positional) or interleaved stereo, kept in memory as floats
// or as 16-bit integers (half the memory, the same to hear), or left in a file of floats and read
// as it plays (rendered music, cached on disk anyway). Clips are shared; the backend uploads a
// short one lazily the first time a voice plays it and streams a long one in small pieces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);
  AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> pcm16);
  /// `frames` frames of interleaved native floats in the file at `path`, read as they are
  /// needed; null when the file cannot be opened or is shorter than that. The file is held
  /// open, so replacing it (rename over it) leaves this clip as it was.
  static std::shared_ptr<AudioClip> FromFloatFile(std::string name, int sampleRate, int channels,
                                                  const std::string& path, size_t frames);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  /// Float samples; empty for a clip held in 16 bits (then see pcm16).
  const std::vector<float>& samples() const { return samples_; }
  const std::vector<int16_t>& pcm16() const { return pcm16_; }
  size_t sampleCount() const { return fd_ >= 0 ? fileSamples_ : samples_.empty() ? pcm16_.size() : samples_.size(); }
  bool onDisk() const { return fd_ >= 0; }
  /// Samples [from, from + count) as floats, whichever way the clip is held; what a failing
  /// file cannot give reads as silence (and false).
  bool ReadSamples(size_t from, size_t count, float* out) const;
  /// Every sample as a float (a copy, for measuring a clip).
  std::vector<float> FloatSamples() const;
  size_t frames() const { return channels_ > 0 ? sampleCount() / static_cast<size_t>(channels_) : 0; }
  /// Seconds.
  float length() const { return sampleRate_ > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate_) : 0.0f; }

  // Backend bookkeeping: the uploaded buffer and the device generation it belongs to.
  uint32_t buffer = 0;
  uint32_t bufferGeneration = 0;

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
  std::vector<int16_t> pcm16_;
  int fd_ = -1;
  size_t fileSamples_ = 0;
  mutable bool readFailed_ = false;
};

/// [-1, 1] to 16 bits, rounded; outside is clamped.
inline int16_t ToPcm16(float v) {
  float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
  return static_cast<int16_t>(c * 32767.0f + (c >= 0 ? 0.5f : -0.5f));
}

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
