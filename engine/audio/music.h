#pragma once
// Music from note patterns, played through FluidSynth with a General MIDI soundfont. A
// pattern is content (JSON):
//
//   {"tempo": 112, "tracks": [
//     {"program": 0, "velocity": 90, "notes": "C4:1 E4:1 G4+C5:2 r:1"},
//     {"channel": 9, "notes": "36:1 42:0.5 42:0.5 38:1"}]}
//
// A note is a name with octave (C4, F#3, Bb2) or a MIDI number; chords join with "+"; "r"
// rests; after ":" its length in beats. Channel 9 is percussion. The clip lasts as long as
// the longest track (so a looping track joins up), stereo at 44.1 kHz.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"

namespace engine {

/// The first General MIDI soundfont found among Debian's (FluidR3 is preferred), or "".
std::string FindGeneralMidiSoundfont();

/// Renders `pattern`; with a `cacheDir`, reuses (or writes) a rendering there keyed by the
/// pattern and the soundfont. Answers null with `error` on a bad pattern or no soundfont.
AudioClipPtr RenderMusic(const std::string& name, const nlohmann::json& pattern, const std::string& soundfont,
                         const std::string& cacheDir, std::string& error);

}  // namespace engine
