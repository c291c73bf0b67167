/*
 * Parses JSON sound presets and renders them to mono clips. ParseSynthPreset checks each number
 * against a range, and RenderSynth counts on those ranges, for instance on a frequency above zero.
 * Each layer passes sample by sample through pitch, oscillator, lowpass, highpass and envelope
 * before being added to a shared mix, which is scaled to the preset's volume at the end.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

constexpr float TWO_PI = 6.28318530718f;
constexpr float MAX_DURATION = 30.0f;

// An absent key succeeds and leaves `out` as it was, so the struct defaults stand. That is how
// freqEnd and length keep their -1, which the ranges would not let content write.
bool Num(const nlohmann::json& j, const char* key, float& out, float lo, float hi, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
    error = std::string("\"") + key + "\" must be a number in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
    return false;
  }
  out = v.get<float>();
  return true;
}

// The level rises to 1 over the attack, falls to the sustain level over the decay, then holds.
// With attack 0.005, decay 0.08 and sustain 0.3, at t = 0.045 half the decay has passed and the
// level is 1 - 0.7 * 0.5 = 0.65.
float Envelope(const SynthLayer& l, float t, float len) {
  if (t < 0 || t > len) return 0;
  float e;
  if (t < l.attack) e = t / l.attack;
  else if (t < l.attack + l.decay) e = 1 - (1 - l.sustain) * (t - l.attack) / l.decay;
  else e = l.sustain;
  float toEnd = len - t;
  // Release is counted back from the end and multiplies whatever phase is running, so a layer
  // shorter than its attack and decay still fades out.
  if (l.release > 0 && toEnd < l.release) e *= toEnd / l.release;
  return e;
}

}  // namespace

bool ParseSynthPreset(const nlohmann::json& j, SynthPreset& out, std::string& error) {
  if (!j.is_object()) {
    error = "a preset must be a JSON object";
    return false;
  }
  // Filled locally and moved to `out` at the end, so a failed parse leaves the caller's preset
  // unchanged.
  SynthPreset p;
  if (!Num(j, "duration", p.duration, 0.01f, MAX_DURATION, error) || !Num(j, "volume", p.volume, 0, 1, error))
    return false;
  if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty() || j["layers"].size() > 16) {
    error = "\"layers\" must be an array of 1 to 16 layers";
    return false;
  }
  for (const auto& lj : j["layers"]) {
    if (!lj.is_object()) {
      error = "each layer must be an object";
      return false;
    }
    SynthLayer l;
    std::string wave = lj.value("wave", std::string("sine"));
    if (wave == "sine") l.wave = SynthLayer::Wave::Sine;
    else if (wave == "square") l.wave = SynthLayer::Wave::Square;
    else if (wave == "saw") l.wave = SynthLayer::Wave::Saw;
    else if (wave == "triangle") l.wave = SynthLayer::Wave::Triangle;
    else if (wave == "noise") l.wave = SynthLayer::Wave::Noise;
    else {
      error = "unknown wave \"" + wave + "\"";
      return false;
    }
    if (!Num(lj, "freq", l.freq, 1, 20000, error) || !Num(lj, "freqEnd", l.freqEnd, 1, 20000, error) ||
        !Num(lj, "start", l.start, 0, MAX_DURATION, error) || !Num(lj, "length", l.length, 0.001f, MAX_DURATION, error) ||
        !Num(lj, "attack", l.attack, 0.0005f, 10, error) || !Num(lj, "decay", l.decay, 0.0005f, 10, error) ||
        !Num(lj, "sustain", l.sustain, 0, 1, error) || !Num(lj, "release", l.release, 0, 10, error) ||
        !Num(lj, "gain", l.gain, 0, 4, error) || !Num(lj, "lowpass", l.lowpass, 0, 20000, error) ||
        !Num(lj, "highpass", l.highpass, 0, 20000, error) || !Num(lj, "vibratoRate", l.vibratoRate, 0, 50, error) ||
        !Num(lj, "vibratoDepth", l.vibratoDepth, 0, 24, error))
      return false;
    p.layers.push_back(l);
  }
  out = std::move(p);
  return true;
}

AudioClipPtr RenderSynth(const std::string& name, const SynthPreset& preset, int sampleRate) {
  const size_t frames = static_cast<size_t>(preset.duration * static_cast<float>(sampleRate));
  std::vector<float> mix(frames, 0.0f);
  const float dt = 1.0f / static_cast<float>(sampleRate);
  // The fixed start makes renderings repeatable. Noise layers share this state and carry it on, so
  // two of them get different samples. It must not be zero, because the shifts below would then
  // stay at zero.
  uint32_t noise = 0x9E3779B9u;
  for (const SynthLayer& l : preset.layers) {
    // A layer is cut off at the end of the clip, and one that starts at or after the end is
    // skipped.
    float len = l.length < 0 ? preset.duration - l.start : std::min(l.length, preset.duration - l.start);
    if (len <= 0) continue;
    size_t first = static_cast<size_t>(l.start * static_cast<float>(sampleRate));
    // Bounds `first + count` by the buffer whatever the float rounding; the inner min stops the
    // unsigned subtraction from wrapping.
    size_t count = std::min(frames - std::min(frames, first), static_cast<size_t>(len * static_cast<float>(sampleRate)));
    float phase = 0, lp = 0, hpIn = 0, hpOut = 0;
    // One-pole smoothing factor; 1 passes the signal unchanged. A 5000 Hz cut-off at 44100 Hz
    // gives about 0.51.
    float lpA = l.lowpass > 0 ? 1 - std::exp(-TWO_PI * l.lowpass * dt) : 1;
    float hpA = l.highpass > 0 ? 1 / (1 + TWO_PI * l.highpass * dt) : 0;
    for (size_t i = 0; i < count; ++i) {
      float t = static_cast<float>(i) * dt;
      float u = t / len;
      // From 660 to 990 Hz the midpoint is 660 * sqrt(1.5), about 808 Hz.
      float f = l.freqEnd > 0 ? l.freq * std::pow(l.freqEnd / l.freq, u) : l.freq;  // exponential slide
      if (l.vibratoDepth > 0) f *= std::pow(2.0f, l.vibratoDepth / 12.0f * std::sin(TWO_PI * l.vibratoRate * t));
      // Phase is accumulated instead of computed from f * t, so a changing frequency causes no
      // jumps in the wave.
      phase += f * dt;
      phase -= std::floor(phase);
      float x;
      switch (l.wave) {
        case SynthLayer::Wave::Sine: x = std::sin(TWO_PI * phase); break;
        case SynthLayer::Wave::Square: x = phase < 0.5f ? 1.0f : -1.0f; break;
        case SynthLayer::Wave::Saw: x = 2 * phase - 1; break;
        case SynthLayer::Wave::Triangle: x = 4 * std::fabs(phase - 0.5f) - 1; break;
        default:
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          x = static_cast<float>(noise) / 2147483648.0f - 1.0f;
      }
      lp += lpA * (x - lp);
      x = lp;
      if (hpA > 0) {
        hpOut = hpA * (hpOut + x - hpIn);
        hpIn = x;
        x = hpOut;
      }
      mix[first + i] += x * l.gain * Envelope(l, t, len);
    }
  }
  float peak = 0;
  for (float x : mix) peak = std::max(peak, std::fabs(x));
  // A mix peaking at 1.6 with volume 0.8 is halved. A silent one is left alone, as its peak would
  // divide by zero.
  if (peak > 0)
    for (float& x : mix) x *= preset.volume / peak;
  return std::make_shared<AudioClip>(name, sampleRate, 1, std::move(mix));
}

}  // namespace engine
