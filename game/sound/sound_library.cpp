/*
 * Keeps one process-wide table of clips by name and hands out shared pointers to them. Fill loads
 * the effects first and the music second, then reads sound_data.json and resolves the names in it
 * through Get into the fields of SoundData. The table belongs to one content folder: another
 * folder empties it and loads afresh, while the same folder goes on to the lookup, rendering music
 * first if only silence was loaded before. The audio backend must be chosen before Fill, which
 * asks for it.
 */
#include "game/sound/sound_library.h"

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/audio/music.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/storage/player_prefs.h"

namespace game {
namespace {

struct Library {
  std::string contentDir;
  bool musicRendered = false;
  std::string cacheDir;
  std::map<std::string, engine::AudioClipPtr> clips;
  std::set<std::string> missing;
};

Library& L() {
  static Library l;
  return l;
}

// A file that cannot be opened ends in the catch too: parsing its empty stream throws.
bool ReadJson(const std::filesystem::path& p, nlohmann::json& out) {
  std::ifstream in(p);
  try {
    out = nlohmann::json::parse(in);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error("Sound: " + p.string() + " is not valid JSON: " + e.what());
    return false;
  }
}

// Asked again for each track, so SetCacheDirectory has to come before the Fill that renders.
std::string CacheDir() {
  Library& l = L();
  if (!l.cacheDir.empty()) return l.cacheDir;
  return (std::filesystem::path(engine::PlayerPrefs::DefaultPath()).parent_path() / "musiccache").string();
}

void LoadEffects(const std::filesystem::path& dir) {
  std::error_code ec;
  // With the error_code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    // sound_data.json shares the folder but maps fields to clip names, so it is no preset.
    if (e.path().extension() != ".json" || e.path().stem() == "sound_data") continue;
    nlohmann::json j;
    if (!ReadJson(e.path(), j)) continue;
    engine::SynthPreset preset;
    std::string error;
    if (!engine::ParseSynthPreset(j, preset, error)) {
      engine::Log::Error("Sound: " + e.path().string() + ": " + error);
      continue;
    }
    std::string name = e.path().stem().string();
    // Kept in 16 bits, what the device mixes from: half the memory of the synthesiser's floats.
    engine::AudioClipPtr synth = engine::RenderSynth(name, preset);
    std::vector<int16_t> pcm(synth->sampleCount());
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = engine::ToPcm16(synth->samples()[i]);
    L().clips[name] = std::make_shared<engine::AudioClip>(name, synth->sampleRate(), synth->channels(), std::move(pcm));
  }
}

// With no output nothing would hear the music: a short silent loop stands in, so headless
// runs skip the rendering.
void LoadMusic(const std::filesystem::path& dir, bool render) {
  std::error_code ec;
  std::string soundfont = render ? engine::FindGeneralMidiSoundfont() : "";
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".json") continue;
    std::string name = e.path().stem().string();
    if (!render) {
      // 44100 samples over 2 channels are 22050 frames, half a second at 44100 Hz.
      L().clips[name] = std::make_shared<engine::AudioClip>(name, 44100, 2, std::vector<float>(44100, 0.0f));
      continue;
    }
    nlohmann::json j;
    if (!ReadJson(e.path(), j)) continue;
    std::string error;
    engine::AudioClipPtr clip = engine::RenderMusic(name, j, soundfont, CacheDir(), error);
    if (!clip) {
      engine::Log::Error("Sound: " + e.path().string() + ": " + error);
      continue;
    }
    // Music loads after the effects, so a track with an effect's file name replaces that effect.
    L().clips[name] = clip;
  }
  // The synthesiser's soundfont and voices are freed by now: their pages go back to the
  // system instead of staying resident in the heap under everything loaded after.
  if (render) malloc_trim(0);
}

engine::AudioClipPtr One(const nlohmann::json& j, const char* key) {
  // The contains test must come first: nlohmann's operator[] on a const object needs the key to
  // exist.
  if (!j.contains(key) || !j[key].is_string()) return nullptr;
  return SoundLibrary::Get(j[key].get<std::string>());
}

// A name without a clip still takes a slot, as null, because callers pick by position: with b
// unknown, [a, b, c] gives a, null, c. An entry that is not a string takes no slot.
std::vector<engine::AudioClipPtr> Many(const nlohmann::json& j, const char* key) {
  std::vector<engine::AudioClipPtr> out;
  if (j.contains(key) && j[key].is_array())
    for (const auto& n : j[key])
      if (n.is_string()) out.push_back(SoundLibrary::Get(n.get<std::string>()));
  return out;
}

}  // namespace

void SoundLibrary::Fill(const std::string& contentDir, SoundData& data) {
  Library& l = L();
  std::filesystem::path root(contentDir);
  bool render = engine::Audio::Backend() != engine::AudioBackend::Null;
  if (l.contentDir != contentDir) {
    l.clips.clear();
    l.missing.clear();
    l.contentDir = contentDir;
    l.musicRendered = false;
    LoadEffects(root / "sounds");
    LoadMusic(root / "music", render);
    // After a first Fill on the Null backend this stays false, so a Fill of the same folder under
    // a real backend takes the branch below and overwrites the silent clips.
    l.musicRendered = render;
  } else if (render && !l.musicRendered) {
    LoadMusic(root / "music", true);
    l.musicRendered = true;
  }
  nlohmann::json j;
  if (!ReadJson(root / "sounds" / "sound_data.json", j) || !j.is_object()) {
    engine::Log::Error("Sound: " + (root / "sounds" / "sound_data.json").string() + " is missing or not an object");
    return;
  }
  data.AudioClickBtn = One(j, "AudioClickBtn");
  data.AudioFootStepHuman = One(j, "AudioFootStepHuman");
  data.AudioFootStepZombie = One(j, "AudioFootStepZombie");
  data.AudioRevive = One(j, "AudioRevive");
  data.AudioReward = One(j, "AudioReward");
  data.AudioSpinWheel = One(j, "AudioSpinWheel");
  data.AudioStartCrewmate = One(j, "AudioStartCrewmate");
  data.AudioStartMonster = One(j, "AudioStartMonster");
  data.AudioWin = One(j, "AudioWin");
  data.AudioLose = One(j, "AudioLose");
  data.AudioLobby = One(j, "AudioLobby");
  data.AudioBgs = Many(j, "AudioBgs");
  data.CinematicAudioClips = Many(j, "CinematicAudioClips");
  data.AudioOverTime = One(j, "AudioOverTime");
  data.AudioSingleKills = Many(j, "AudioSingleKills");
  data.AudioMultiKills = Many(j, "AudioMultiKills");
  data.AudioBossClips = Many(j, "AudioBossClips");
  // This list grows by push_back, so without the clear a second Fill would append to the old
  // entries.
  data.AudioAttacks.clear();
  if (j.contains("AudioAttacks") && j["AudioAttacks"].is_array())
    for (const auto& a : j["AudioAttacks"])
      if (a.is_object()) data.AudioAttacks.push_back({One(a, "swing"), One(a, "hit")});
  data.AudioZombieTurn = One(j, "AudioZombieTurn");
  data.AudioZombieDie = One(j, "AudioZombieDie");
  data.AudiosHumanDie = Many(j, "AudiosHumanDie");
  data.ObjectBroken = One(j, "ObjectBroken");
  data.ListAudioCollects = Many(j, "ListAudioCollects");
  data.Others = Many(j, "Others");
}

engine::AudioClipPtr SoundLibrary::Get(const std::string& name) {
  Library& l = L();
  auto it = l.clips.find(name);
  if (it != l.clips.end()) return it->second;
  if (l.missing.insert(name).second) engine::Log::Error("Sound: no clip named \"" + name + "\"");
  return nullptr;
}

void SoundLibrary::SetCacheDirectory(const std::string& dir) { L().cacheDir = dir; }

// Forgetting contentDir makes the next Fill reload even the same folder. Clips held by a SoundData
// live on through their shared pointers, and the cache directory is kept.
void SoundLibrary::Clear() {
  Library& l = L();
  l.clips.clear();
  l.missing.clear();
  l.contentDir.clear();
  l.musicRendered = false;
}

}  // namespace game
