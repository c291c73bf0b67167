#pragma once
// A component that plays clips: one main clip (Play / Stop, looping or not) and any number
// of one-shots layered on top. Voices come from the engine's fixed pool; the fields below are
// read by Audio::Update each frame, so a tween may write `volume` directly.
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  AudioClipPtr clip;
  bool loop = false;
  bool mute = false;
  float volume = 1.0f;  ///< 0..1
  float pitch = 1.0f;   ///< playback rate
  /// 0: heard as is (music, interface); 1: positioned at the object, panned and attenuated
  /// around the listener. Only mono clips are positioned.
  float spatialBlend = 0.0f;

  /// Starts `clip` from its beginning on the main voice (restarts it if it plays).
  void Play();
  /// Stops the main clip and every one-shot of this source.
  void Stop();
  /// Plays `oneShot` once, layered, at volume × `volumeScale`.
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
  /// True while the main clip plays.
  bool isPlaying() const;
  /// Voices this source holds now (main and one-shots).
  int ActiveVoices() const;

  /// Where the source is heard from: the object's position.
  Vector3 WorldPosition() const;
};

}  // namespace engine
