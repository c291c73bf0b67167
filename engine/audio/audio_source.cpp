#include "engine/audio/audio_source.h"

#include "engine/audio/audio.h"
#include "engine/core/transform.h"

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> pcm16)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), pcm16_(std::move(pcm16)) {}

std::vector<float> AudioClip::FloatSamples() const {
  if (!samples_.empty()) return samples_;
  std::vector<float> out(pcm16_.size());
  for (size_t i = 0; i < pcm16_.size(); ++i) out[i] = pcm16_[i] / 32767.0f;
  return out;
}

AudioClip::~AudioClip() { Audio::ReleaseClip(this); }

AudioSource::~AudioSource() { Audio::StopVoices(this, false); }

void AudioSource::Play() {
  Audio::StopVoices(this, true);
  Audio::StartVoice(this, clip, true, 1.0f);
}

void AudioSource::Stop() { Audio::StopVoices(this, false); }

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  Audio::StartVoice(this, oneShot, false, volumeScale);
}

bool AudioSource::isPlaying() const { return Audio::IsVoicePlaying(const_cast<AudioSource*>(this), true); }

int AudioSource::ActiveVoices() const { return Audio::VoicesOf(this); }

Vector3 AudioSource::WorldPosition() const {
  Transform* t = gameObject() ? transform() : nullptr;
  return t ? t->position() : Vector3{};
}

}  // namespace engine
