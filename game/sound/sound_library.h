#pragma once
// Loads the game's clips: effects are synthesiser presets (content/sounds/*.json), music and
// stings are note patterns (content/music/*.json) rendered through FluidSynth and cached
// under the data folder. Clips are kept for the run, so later sound managers reuse them.
#include <map>
#include <string>

#include "engine/audio/audio_clip.h"
#include "game/sound/sound_data.h"

namespace game {

class SoundLibrary {
 public:
  /// Loads `contentDir`'s clips once (a later call with the same folder does nothing) and
  /// fills `data` from its sound_data.json. Broken files are logged and skipped: the
  /// matching clips stay empty and play nothing.
  static void Fill(const std::string& contentDir, SoundData& data);
  /// A clip by name, or null (logged once).
  static engine::AudioClipPtr Get(const std::string& name);
  /// Where rendered music is kept between runs; empty: beside the player's save.
  static void SetCacheDirectory(const std::string& dir);
  /// Drops every loaded clip (tests).
  static void Clear();
};

}  // namespace game
