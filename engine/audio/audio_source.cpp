/*
 * Keeps a clip's samples as floats, 16-bit integers or an open file, and hands them out as floats
 * whichever way they are held. A source stores no playback state here: starting, stopping and
 * asking what plays all go to the shared voice pool, with the source's own address as the key.
 * Both destructors therefore tell the pool first, since it holds raw pointers to them.
 */
#include "engine/audio/audio_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> pcm16)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), pcm16_(std::move(pcm16)) {}

std::shared_ptr<AudioClip> AudioClip::FromFloatFile(std::string name, int sampleRate, int channels,
                                                    const std::string& path, size_t frames) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  size_t samples = frames * static_cast<size_t>(std::max(channels, 0));
  // Two channels of 1000 frames need 2000 floats, so at least 8000 bytes; a longer file passes and
  // its tail is ignored.
  if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < samples * sizeof(float)) {
    close(fd);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(std::move(name), sampleRate, channels, std::vector<float>{});
  clip->fd_ = fd;
  clip->fileSamples_ = samples;
  return clip;
}

bool AudioClip::ReadSamples(size_t from, size_t count, float* out) const {
  size_t total = sampleCount();
  size_t n = from < total ? std::min(count, total - from) : 0;
  bool ok = n == count;
  if (fd_ >= 0) {
    char* dst = reinterpret_cast<char*>(out);
    size_t want = n * sizeof(float), got = 0;
    while (got < want) {
      // The explicit offset leaves no file position to keep between calls, and a short read
      // continues from where it ended.
      ssize_t r = pread(fd_, dst + got, want - got, static_cast<off_t>(from * sizeof(float) + got));
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got < want) {
      ok = false;
      if (!readFailed_) Log::Warning("Audio: clip \"" + name_ + "\" could not be read from its file; it plays on as silence");
      readFailed_ = true;
    }
    // Only whole floats count: 10 bytes read give 2 samples, and the fill below overwrites the 2
    // stray bytes.
    n = got / sizeof(float);
  } else if (!samples_.empty()) {
    std::copy_n(samples_.begin() + static_cast<long>(from), n, out);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = pcm16_[from + i] / 32767.0f;
  }
  std::fill(out + n, out + count, 0.0f);
  return ok;
}

std::vector<float> AudioClip::FloatSamples() const {
  if (!samples_.empty()) return samples_;
  std::vector<float> out(sampleCount());
  ReadSamples(0, out.size(), out.data());
  return out;
}

AudioClip::~AudioClip() {
  Audio::ReleaseClip(this);
  if (fd_ >= 0) close(fd_);
}

AudioSource::~AudioSource() { Audio::StopVoices(this, false); }

void AudioSource::Play() {
  // Only the main voice restarts; one-shots already sounding play on.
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
  // A source without a game object sits at the world origin.
  Transform* t = gameObject() ? transform() : nullptr;
  return t ? t->position() : Vector3{};
}

}  // namespace engine
