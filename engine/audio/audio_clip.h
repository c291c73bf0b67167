#pragma once
// A sound held in memory: samples in [-1, 1], mono (positional) or interleaved stereo, kept as
// floats or, for long clips such as music, as 16-bit integers (half the memory, the same to
// hear). Clips are shared; the backend uploads a short one lazily the first time a voice plays
// it and streams a long one from here in small pieces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);
  AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> pcm16);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  /// Float samples; empty for a clip held in 16 bits (then see pcm16).
  const std::vector<float>& samples() const { return samples_; }
  const std::vector<int16_t>& pcm16() const { return pcm16_; }
  size_t sampleCount() const { return samples_.empty() ? pcm16_.size() : samples_.size(); }
  /// Sample `i` (interleaved) as a float, whichever way the clip is held.
  float Sample(size_t i) const { return samples_.empty() ? pcm16_[i] / 32767.0f : samples_[i]; }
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
};

/// [-1, 1] to 16 bits, rounded; outside is clamped.
inline int16_t ToPcm16(float v) {
  float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
  return static_cast<int16_t>(c * 32767.0f + (c >= 0 ? 0.5f : -0.5f));
}

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
