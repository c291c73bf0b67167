#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// A clip longer than STREAM_MIN_FRAMES is not uploaded whole: its voice keeps a queue of
// STREAM_BUFFERS pieces of STREAM_CHUNK_FRAMES each, refilled from the clip as they play, so the
// device holds a second and a half of a track instead of a copy of all of it.
constexpr size_t STREAM_CHUNK_FRAMES = 11025;
constexpr int STREAM_BUFFERS = 6;

struct Voice {
  ALuint al = 0;
  std::array<ALuint, STREAM_BUFFERS> streamBuffers{};
  bool streamed = false;
  bool streamDone = false;  // the clip's last frame is queued and it does not loop
  size_t streamAt = 0;      // next frame of the clip to queue
  AudioSource* owner = nullptr;
  AudioClipPtr clip;
  bool main = false;
  bool loop = false;
  float scale = 1.0f;
  float stack = 1.0f;      // share of one clip started on several voices in the same update
  uint64_t update = 0;     // the update during which it started
  uint64_t seq = 0;
  float remaining = 0.0f;  // Null backend: seconds left of a non-looping clip
  float gain = -1.0f;      // last gain handed to the backend
  float pitch = -1.0f;
  Vector3 position{};
  int spatial = -1;  // last positioning mode: 0 relative, 1 world
};

struct State {
  AudioBackend backend = AudioBackend::Null;
  bool initialised = false;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  std::array<Voice, Audio::VOICE_COUNT> voices;
  uint64_t seq = 0;
  uint64_t updates = 0;  // Audio::Update calls so far
  long stolen = 0;
  uint32_t generation = 1;
  std::vector<AudioClip*> uploaded;
  size_t streamMinFrames = 3 * static_cast<size_t>(Audio::CAPTURE_RATE);
  std::vector<int16_t> pcmScratch;  // float clips converted for the device
  std::vector<float> fileScratch;   // samples read from a clip's file
  Vector3 listener{};
  // capture
  double pending = 0.0;
  std::vector<float> scratch;
  std::vector<float> captured;
  size_t keepSamples = static_cast<size_t>(60 * Audio::CAPTURE_RATE * 2);
  long capturedFrames = 0;
  std::vector<Audio::Level> levels;
  double meterSum[2] = {0, 0};
  int meterFrames = 0;
};

// Never destroyed: clips held by other statics release their buffers here at exit, after
// any function-local static of this file would be gone.
State& S() {
  static State* s = new State;
  return *s;
}

bool HasDevice() { return S().context != nullptr; }

Vector3 ToAl(Vector3 v) { return Vector3{v.x, v.y, -v.z}; }

// OpenAL Soft and ALSA report a missing card on stderr, several lines each; the engine
// says it once itself, so their output is dropped while the device opens.
struct QuietStderr {
  int saved = -1;
  QuietStderr() {
    fflush(stderr);
    saved = dup(2);
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, 2);
      close(devNull);
    }
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
  }
};

// No effect slots are used, so voices need no auxiliary sends: OpenAL Soft keeps 256 voices
// whatever the source count asked for, and each send costs every one of them 3 KB.
constexpr ALCint DEVICE_ATTRS[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};

bool CreateContext(const ALCint* attrs) {
  State& s = S();
  s.context = alcCreateContext(s.device, attrs);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    if (s.context) alcDestroyContext(s.context);
    s.context = nullptr;
    return false;
  }
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  // Headroom: music at full volume under a few loud effects at once must not clip.
  alListenerf(AL_GAIN, Audio::MASTER_GAIN);
  for (Voice& v : s.voices) {
    alGenSources(1, &v.al);
    alGenBuffers(STREAM_BUFFERS, v.streamBuffers.data());
    alSourcef(v.al, AL_REFERENCE_DISTANCE, 2.0f);
    alSourcef(v.al, AL_MAX_DISTANCE, 30.0f);
    alSourcef(v.al, AL_ROLLOFF_FACTOR, 1.0f);
  }
  return alGetError() == AL_NO_ERROR;
}

void CloseDevice() {
  State& s = S();
  if (s.context) {
    for (Voice& v : s.voices) {
      if (v.al) {
        alSourceStop(v.al);
        alSourcei(v.al, AL_BUFFER, 0);
        alDeleteSources(1, &v.al);
      }
      if (v.streamBuffers[0]) alDeleteBuffers(STREAM_BUFFERS, v.streamBuffers.data());
      v.streamBuffers.fill(0);
      v.streamed = false;
      v.al = 0;
    }
    for (AudioClip* c : s.uploaded) {
      if (c->buffer) alDeleteBuffers(1, &c->buffer);
      c->buffer = 0;
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
  }
  s.uploaded.clear();
  if (s.device) alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
  s.renderSamples = nullptr;
  ++s.generation;
}

bool OpenDevice() {
  State& s = S();
  if (!std::getenv("ALSOFT_LOGLEVEL")) setenv("ALSOFT_LOGLEVEL", "0", 0);
  {
    QuietStderr quiet;
    s.device = alcOpenDevice(nullptr);
    if (s.device && !CreateContext(DEVICE_ATTRS)) CloseDevice();
  }
  return HasDevice();
}

bool OpenLoopback() {
  State& s = S();
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !s.renderSamples) return false;
  s.device = open(nullptr);
  if (!s.device) return false;
  // No HRTF: the capture is plain stereo panning, which is what tests measure.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                          ALC_FREQUENCY, Audio::CAPTURE_RATE, ALC_HRTF_SOFT, ALC_FALSE,
                          ALC_MAX_AUXILIARY_SENDS, 0, 0};
  if (!CreateContext(attrs)) {
    CloseDevice();
    return false;
  }
  s.scratch.assign(4096 * 2, 0.0f);
  s.captured.clear();
  s.captured.reserve(std::min<size_t>(s.keepSamples, static_cast<size_t>(20 * Audio::CAPTURE_RATE * 2)));
  return true;
}

void FreeVoice(Voice& v) {
  if (v.al && HasDevice()) {
    alSourceStop(v.al);
    alSourcei(v.al, AL_BUFFER, 0);
  }
  v.owner = nullptr;
  v.main = false;
  v.streamed = false;
  v.gain = -1.0f;
  v.pitch = -1.0f;
  v.spatial = -1;
  AudioClipPtr last = std::move(v.clip);  // may be the clip's last owner: released after the voice is clean
  v.clip.reset();
}

bool Playable(const AudioClip& clip) {
  return clip.sampleCount() > 0 && clip.sampleRate() > 0 && (clip.channels() == 1 || clip.channels() == 2);
}

// Samples [from, from + count) of `clip` in 16 bits: the clip's own when it holds them, else
// converted into a scratch buffer that only grows. 16 bits are what the device mixes from
// anyway, at half the memory of floats.
const int16_t* Pcm16(const AudioClip& clip, size_t from, size_t count) {
  if (!clip.pcm16().empty()) return clip.pcm16().data() + from;
  State& s = S();
  if (s.pcmScratch.size() < count) s.pcmScratch.resize(count);
  const float* f = clip.samples().data() + from;
  if (clip.onDisk()) {
    if (s.fileScratch.size() < count) s.fileScratch.resize(count);
    clip.ReadSamples(from, count, s.fileScratch.data());
    f = s.fileScratch.data();
  }
  for (size_t i = 0; i < count; ++i) s.pcmScratch[i] = ToPcm16(f[i]);
  return s.pcmScratch.data();
}

bool Streams(const AudioClip& clip) { return clip.frames() > S().streamMinFrames; }

// Queues the clip's next piece on `b`; false when nothing is left to queue.
bool QueueChunk(Voice& v, ALuint b) {
  const AudioClip& c = *v.clip;
  size_t frames = c.frames();
  if (v.streamAt >= frames) {
    if (!v.loop) {
      v.streamDone = true;
      return false;
    }
    v.streamAt = 0;
  }
  size_t n = std::min(STREAM_CHUNK_FRAMES, frames - v.streamAt);
  size_t ch = static_cast<size_t>(c.channels());
  const int16_t* data = Pcm16(c, v.streamAt * ch, n * ch);
  alBufferData(b, ch == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, static_cast<ALsizei>(n * ch * sizeof(int16_t)),
               c.sampleRate());
  alSourceQueueBuffers(v.al, 1, &b);
  v.streamAt += n;
  if (v.streamAt >= frames && !v.loop) v.streamDone = true;
  return true;
}

// Refills the pieces a streamed voice has played; one that ran dry (the game stalled longer
// than its queue) is started again where it stopped.
void Pump(Voice& v) {
  ALint processed = 0;
  alGetSourcei(v.al, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(v.al, 1, &b);
    if (!QueueChunk(v, b)) break;
  }
  ALint state = AL_STOPPED, queued = 0;
  alGetSourcei(v.al, AL_SOURCE_STATE, &state);
  alGetSourcei(v.al, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(v.al, AL_BUFFERS_PROCESSED, &processed);
  if (state == AL_STOPPED && queued > processed) alSourcePlay(v.al);
}

void PumpStreams() {
  for (Voice& v : S().voices)
    if (v.owner && v.streamed) Pump(v);
}

bool Upload(AudioClip& clip) {
  State& s = S();
  if (clip.buffer && clip.bufferGeneration == s.generation) return true;
  if (!Playable(clip)) return false;
  ALuint b = 0;
  alGenBuffers(1, &b);
  const int16_t* data = Pcm16(clip, 0, clip.sampleCount());
  alBufferData(b, clip.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data,
               static_cast<ALsizei>(clip.sampleCount() * sizeof(int16_t)), clip.sampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    Log::Error("Audio: clip \"" + clip.name() + "\" could not be loaded into the device");
    return false;
  }
  clip.buffer = b;
  clip.bufferGeneration = s.generation;
  s.uploaded.push_back(&clip);
  return true;
}

float TargetGain(const Voice& v) {
  const AudioSource* o = v.owner;
  if (!o || o->mute) return 0.0f;
  return std::clamp(o->volume, 0.0f, 1.0f) * v.scale * v.stack;
}

void Sync(Voice& v) {
  AudioSource* o = v.owner;
  float gain = TargetGain(v);
  float pitch = std::clamp(o->pitch, 0.05f, 4.0f);
  int spatial = (o->spatialBlend >= 0.5f && v.clip && v.clip->channels() == 1) ? 1 : 0;
  if (v.main) v.loop = o->loop;
  if (!HasDevice()) {
    v.gain = gain;
    v.pitch = pitch;
    return;
  }
  if (gain != v.gain) alSourcef(v.al, AL_GAIN, gain);
  if (pitch != v.pitch) alSourcef(v.al, AL_PITCH, pitch);
  if (v.main && !v.streamed) alSourcei(v.al, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  if (spatial != v.spatial) {
    alSourcei(v.al, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
    if (!spatial) alSource3f(v.al, AL_POSITION, 0, 0, 0);
    v.position = Vector3{1e30f, 0, 0};
  }
  if (spatial) {
    Vector3 p = o->WorldPosition();
    if (p.x != v.position.x || p.y != v.position.y || p.z != v.position.z) {
      Vector3 a = ToAl(p);
      alSource3f(v.al, AL_POSITION, a.x, a.y, a.z);
      v.position = p;
    }
  }
  v.gain = gain;
  v.pitch = pitch;
  v.spatial = spatial;
}

bool Finished(Voice& v, float dt) {
  if (HasDevice()) {
    if (v.streamed) Pump(v);
    if (v.streamed && !v.streamDone) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(v.al, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED || state == AL_INITIAL;
  }
  if (v.loop) return false;
  v.remaining -= dt * (v.pitch > 0 ? v.pitch : 1.0f);
  return v.remaining <= 0.0f;
}

// The voice to reuse when none is free: one-shots before loops, then the quietest, then the
// oldest.
Voice* Victim() {
  State& s = S();
  Voice* best = nullptr;
  for (Voice& v : s.voices) {
    if (!best) {
      best = &v;
      continue;
    }
    bool vl = v.loop, bl = best->loop;
    if (vl != bl) {
      if (!vl) best = &v;
      continue;
    }
    float vg = TargetGain(v), bg = TargetGain(*best);
    if (vg < bg || (vg == bg && v.seq < best->seq)) best = &v;
  }
  return best;
}

}  // namespace

AudioBackend Audio::Init(AudioBackend backend) {
  State& s = S();
  if (s.initialised) Shutdown();
  if (backend == AudioBackend::Auto) {
    const char* env = std::getenv("HH_AUDIO");
    std::string e = env ? env : "";
    backend = e == "null" ? AudioBackend::Null : e == "capture" ? AudioBackend::Capture : AudioBackend::OpenAL;
  }
  if (backend == AudioBackend::OpenAL && !OpenDevice()) {
    Log::Warning("Audio: no sound device could be opened; the game plays on silently");
    backend = AudioBackend::Null;
  }
  if (backend == AudioBackend::Capture && !OpenLoopback()) {
    Log::Warning("Audio: OpenAL Soft's loopback device is unavailable; nothing is captured");
    backend = AudioBackend::Null;
  }
  s.backend = backend;
  s.initialised = true;
  // Room for one streamed piece up front: starting a voice does not allocate.
  if (s.pcmScratch.size() < 2 * STREAM_CHUNK_FRAMES) s.pcmScratch.resize(2 * STREAM_CHUNK_FRAMES);
  if (s.fileScratch.size() < 2 * STREAM_CHUNK_FRAMES) s.fileScratch.resize(2 * STREAM_CHUNK_FRAMES);
  // A clip is loaded into the device the first time it plays, mid-level for most: the list of
  // loaded clips has room for the game's whole sound library from the start.
  s.uploaded.reserve(256);
  s.seq = 0;
  s.stolen = 0;
  ClearCapture();
  return backend;
}

void Audio::Shutdown() {
  State& s = S();
  for (Voice& v : s.voices) FreeVoice(v);
  CloseDevice();
  s.initialised = false;
  s.backend = AudioBackend::Null;
}

bool Audio::IsInitialised() { return S().initialised; }
AudioBackend Audio::Backend() { return S().backend; }

const char* Audio::BackendName(AudioBackend b) {
  switch (b) {
    case AudioBackend::Auto: return "auto";
    case AudioBackend::OpenAL: return "openal";
    case AudioBackend::Capture: return "capture";
    case AudioBackend::Null: return "null";
  }
  return "?";
}

void Audio::Update(float dt) {
  State& s = S();
  if (!s.initialised) return;
  ++s.updates;
  for (Voice& v : s.voices)
    if (v.owner) Sync(v);
  if (HasDevice()) PumpStreams();
  if (s.backend == AudioBackend::Capture && dt > 0) {
    s.pending += static_cast<double>(dt) * CAPTURE_RATE;
    int frames = static_cast<int>(s.pending);
    s.pending -= frames;
    Render(frames);
  }
  for (Voice& v : s.voices)
    if (v.owner && Finished(v, dt)) FreeVoice(v);
}

void Audio::SetListener(Vector3 position, Vector3 forward, Vector3 up) {
  State& s = S();
  s.listener = position;
  if (!HasDevice()) return;
  Vector3 p = ToAl(position), f = ToAl(forward), u = ToAl(up);
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  const ALfloat orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void Audio::SetListener(const Transform* t) {
  if (t) SetListener(t->position(), t->forward(), t->up());
}

Vector3 Audio::ListenerPosition() { return S().listener; }

int Audio::VoicesInUse() {
  int n = 0;
  for (const Voice& v : S().voices) n += v.owner ? 1 : 0;
  return n;
}

long Audio::VoicesStolen() { return S().stolen; }

void Audio::Render(int frames) {
  State& s = S();
  if (s.backend != AudioBackend::Capture || !s.renderSamples || frames <= 0) return;
  const int chunk = static_cast<int>(s.scratch.size() / 2);
  while (frames > 0) {
    int n = std::min(frames, chunk);
    PumpStreams();
    s.renderSamples(s.device, s.scratch.data(), n);
    size_t room = s.keepSamples > s.captured.size() ? s.keepSamples - s.captured.size() : 0;
    size_t take = std::min(room, static_cast<size_t>(n) * 2);
    s.captured.insert(s.captured.end(), s.scratch.begin(), s.scratch.begin() + static_cast<long>(take));
    for (int i = 0; i < n; ++i) {
      s.meterSum[0] += static_cast<double>(s.scratch[2 * i]) * s.scratch[2 * i];
      s.meterSum[1] += static_cast<double>(s.scratch[2 * i + 1]) * s.scratch[2 * i + 1];
      if (++s.meterFrames == METER_BLOCK) {
        s.levels.push_back({static_cast<float>(std::sqrt(s.meterSum[0] / METER_BLOCK)),
                            static_cast<float>(std::sqrt(s.meterSum[1] / METER_BLOCK))});
        s.meterSum[0] = s.meterSum[1] = 0;
        s.meterFrames = 0;
      }
    }
    s.capturedFrames += n;
    frames -= n;
  }
}

const std::vector<float>& Audio::Captured() { return S().captured; }
long Audio::CapturedFrames() { return S().capturedFrames; }
const std::vector<Audio::Level>& Audio::Levels() { return S().levels; }

void Audio::ClearCapture() {
  State& s = S();
  s.captured.clear();
  s.levels.clear();
  s.capturedFrames = 0;
  s.pending = 0;
  s.meterSum[0] = s.meterSum[1] = 0;
  s.meterFrames = 0;
}

void Audio::SetStreamMinSeconds(float seconds) {
  S().streamMinFrames = static_cast<size_t>(std::max(0.0f, seconds) * CAPTURE_RATE);
}

void Audio::SetCaptureKeepSeconds(float seconds) {
  S().keepSamples = static_cast<size_t>(std::max(0.0f, seconds) * CAPTURE_RATE) * 2;
}

int Audio::StartVoice(AudioSource* owner, const AudioClipPtr& clip, bool main, float volumeScale) {
  State& s = S();
  if (!s.initialised) Init(AudioBackend::Auto);
  if (!owner || !clip || clip->frames() == 0) return -1;
  bool stream = HasDevice() && Playable(*clip) && Streams(*clip);
  if (HasDevice() && !stream && !Upload(*clip)) return -1;
  Voice* v = nullptr;
  for (Voice& c : s.voices)
    if (!c.owner) {
      v = &c;
      break;
    }
  if (!v) {
    v = Victim();
    FreeVoice(*v);
    ++s.stolen;
  }
  v->owner = owner;
  v->clip = clip;
  v->main = main;
  v->loop = main && owner->loop;
  v->scale = std::max(0.0f, volumeScale);
  v->seq = ++s.seq;
  v->update = s.updates;
  // One clip started on n voices between two updates (every monster of a level getting up at
  // once) would sound n times as loud, in phase, and clip the mix: together they sound as loud
  // as sqrt(n) of them, the loudness of n different sounds.
  // Loops (footsteps, music) are left alone: they outlast the moment they started together.
  auto together = [&](const Voice& c) { return c.owner && !c.loop && c.clip == clip && c.update == s.updates; };
  int stacked = 0;
  if (!v->loop)
    for (const Voice& c : s.voices) stacked += together(c) ? 1 : 0;
  v->stack = 1.0f;
  if (stacked > 1) {
    const float share = 1.0f / std::sqrt(static_cast<float>(stacked));
    for (Voice& c : s.voices)
      if (&c != v && together(c)) {
        c.stack = share;
        Sync(c);
      }
    v->stack = share;
  }
  v->remaining = clip->length();
  Sync(*v);
  if (HasDevice() && stream) {
    // The queue loops by refilling from the start, never by the source's own looping.
    alSourcei(v->al, AL_LOOPING, AL_FALSE);
    alSourcei(v->al, AL_BUFFER, 0);
    v->streamed = true;
    v->streamDone = false;
    v->streamAt = 0;
    for (ALuint b : v->streamBuffers)
      if (!QueueChunk(*v, b)) break;
    alSourcePlay(v->al);
  } else if (HasDevice()) {
    alSourcei(v->al, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
    alSourcei(v->al, AL_BUFFER, static_cast<ALint>(clip->buffer));
    alSourcePlay(v->al);
  }
  return static_cast<int>(v - s.voices.data());
}

void Audio::StopVoices(AudioSource* owner, bool mainOnly) {
  for (Voice& v : S().voices)
    if (v.owner == owner && (!mainOnly || v.main)) FreeVoice(v);
}

bool Audio::IsVoicePlaying(AudioSource* owner, bool mainOnly) {
  for (const Voice& v : S().voices)
    if (v.owner == owner && (!mainOnly || v.main)) return true;
  return false;
}

int Audio::VoicesOf(const AudioSource* owner) {
  int n = 0;
  for (const Voice& v : S().voices) n += v.owner == owner ? 1 : 0;
  return n;
}

void Audio::ReleaseClip(AudioClip* clip) {
  State& s = S();
  auto it = std::find(s.uploaded.begin(), s.uploaded.end(), clip);
  if (it == s.uploaded.end()) return;
  s.uploaded.erase(it);
  if (HasDevice() && clip->buffer && clip->bufferGeneration == s.generation) alDeleteBuffers(1, &clip->buffer);
  clip->buffer = 0;
}

float CaptureRms(const std::vector<float>& samples, long fromFrame, long toFrame, int channel) {
  long total = static_cast<long>(samples.size() / 2);
  fromFrame = std::clamp(fromFrame, 0L, total);
  toFrame = std::clamp(toFrame, fromFrame, total);
  double sum = 0;
  long n = 0;
  for (long f = fromFrame; f < toFrame; ++f)
    for (int c = 0; c < 2; ++c) {
      if (channel >= 0 && c != channel) continue;
      double x = samples[static_cast<size_t>(2 * f + c)];
      sum += x * x;
      ++n;
    }
  return n ? static_cast<float>(std::sqrt(sum / static_cast<double>(n))) : 0.0f;
}

float CapturePeak(const std::vector<float>& samples) {
  float p = 0;
  for (float x : samples) p = std::max(p, std::fabs(x));
  return p;
}

}  // namespace engine
