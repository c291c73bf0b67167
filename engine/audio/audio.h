#pragma once
// The audio engine: one output (an OpenAL device, an in-memory capture or nothing), a fixed
// pool of voices shared by every AudioSource, and the listener.
//
//   Audio::Init(AudioBackend::Auto);   // device if there is one, else silence and one warning
//   ... each frame: Audio::SetListener(camera); Audio::Update(dt);
//
// Backends:
// - OpenAL: the default device. With no device the engine falls back to Null.
// - Capture: OpenAL Soft's loopback device mixes into memory as fast as it is asked to, so
//   tests can measure levels, panning and timing with no sound card at all.
// - Null: voices are tracked (what plays, for how long) but nothing is mixed.
//
// The pool is allocated at Init: starting a voice never allocates. When all voices are busy
// the quietest one is reused (one-shots before loops, the oldest among equals).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/math/math.h"

namespace engine {

class AudioSource;
class Transform;

enum class AudioBackend { Auto, OpenAL, Capture, Null };

class Audio {
 public:
  static constexpr int VOICE_COUNT = 48;
  static constexpr int CAPTURE_RATE = 44100;
  /// The listener's gain over the whole mix.
  static constexpr float MASTER_GAIN = 0.5f;
  /// Frames of one level measurement of the capture.
  static constexpr int METER_BLOCK = 441;

  /// Opens `backend` (Auto: HH_AUDIO=openal|capture|null, else OpenAL). Reopening closes the
  /// previous output first. Answers the backend in use.
  static AudioBackend Init(AudioBackend backend = AudioBackend::Auto);
  static void Shutdown();
  static bool IsInitialised();
  static AudioBackend Backend();
  static const char* BackendName(AudioBackend b);

  /// Syncs every source's voices (volume, mute, pitch, position), frees the finished ones and,
  /// under Capture, mixes `dt` seconds into the capture.
  static void Update(float dt);
  static void SetListener(Vector3 position, Vector3 forward, Vector3 up);
  static void SetListener(const Transform* t);
  static Vector3 ListenerPosition();

  static int VoicesInUse();
  /// Voices taken from another sound because the pool was full, since Init.
  static long VoicesStolen();

  // ---- capture ----
  /// Mixes `frames` more frames into the capture now (independent of Update).
  static void Render(int frames);
  /// Interleaved stereo samples mixed so far, up to the kept limit.
  static const std::vector<float>& Captured();
  /// Frames mixed since Init or the last ClearCapture (the kept samples may stop earlier).
  static long CapturedFrames();
  /// RMS of each METER_BLOCK frames, left and right: kept for the whole run.
  struct Level {
    float left = 0;
    float right = 0;
  };
  static const std::vector<Level>& Levels();
  static void ClearCapture();
  /// Keeps at most this many seconds of samples (levels are always kept). Default 60.
  static void SetCaptureKeepSeconds(float seconds);

  /// Clips longer than this are streamed to the device in pieces rather than uploaded whole
  /// (default 3 s; a huge value uploads everything, to compare the two).
  static void SetStreamMinSeconds(float seconds);

  // ---- internal, for AudioSource and AudioClip ----
  static int StartVoice(AudioSource* owner, const AudioClipPtr& clip, bool main, float volumeScale);
  static void StopVoices(AudioSource* owner, bool mainOnly);
  static bool IsVoicePlaying(AudioSource* owner, bool mainOnly);
  static int VoicesOf(const AudioSource* owner);
  static void ReleaseClip(AudioClip* clip);
  static void Register(AudioSource* s);
  static void Unregister(AudioSource* s);
};

/// RMS of interleaved stereo `samples` between `fromFrame` and `toFrame` on `channel` (0 L, 1 R,
/// -1 both).
float CaptureRms(const std::vector<float>& samples, long fromFrame, long toFrame, int channel = -1);
float CapturePeak(const std::vector<float>& samples);
/// Writes interleaved stereo float samples as a 16-bit PCM WAV. False on an I/O error.
bool WriteWav(const std::string& path, const std::vector<float>& stereo, int sampleRate);

}  // namespace engine
