#pragma once
// A small parametric synthesiser for effects: each preset is a few layers (an oscillator or
// noise with a pitch slide, an ADSR envelope, optional vibrato and one-pole filters) mixed
// and normalised into a mono clip. Presets are content (JSON):
//
//   {"duration": 0.3, "volume": 0.8, "layers": [
//     {"wave": "square", "freq": 660, "freqEnd": 990, "start": 0, "length": 0.12,
//      "attack": 0.005, "decay": 0.08, "sustain": 0.3, "release": 0.03,
//      "gain": 1, "lowpass": 5000, "highpass": 0, "vibratoRate": 0, "vibratoDepth": 0}]}
//
// waves: sine, square, saw, triangle, noise. The same preset always renders the same samples.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"

namespace engine {

struct SynthLayer {
  enum class Wave { Sine, Square, Saw, Triangle, Noise };
  Wave wave = Wave::Sine;
  float freq = 440, freqEnd = -1;  ///< Hz; freqEnd < 0 holds the pitch
  float start = 0, length = -1;    ///< seconds; length < 0 lasts to the end
  float attack = 0.005f, decay = 0.05f, sustain = 0.7f, release = 0.05f;
  float gain = 1;
  float lowpass = 0, highpass = 0;  ///< cut-off Hz, 0 off
  float vibratoRate = 0, vibratoDepth = 0;  ///< Hz, semitones
};

struct SynthPreset {
  float duration = 0.3f;
  float volume = 0.8f;  ///< peak after normalising
  std::vector<SynthLayer> layers;
};

/// Parses a preset; on bad content answers false with a message naming the member.
bool ParseSynthPreset(const nlohmann::json& j, SynthPreset& out, std::string& error);
AudioClipPtr RenderSynth(const std::string& name, const SynthPreset& preset, int sampleRate = 44100);

}  // namespace engine
