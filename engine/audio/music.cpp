/*
 * Turns a JSON note pattern into a stereo clip by driving FluidSynth. ParsePattern flattens the
 * tracks into one list of note events sorted by frame, a program for each track and a total
 * length. RenderMusic first looks for a cached rendering of exactly that length. Failing that, it
 * alternates between sending the events that are due and writing audio up to the next one, into
 * the cache file or into memory.
 */
#include "engine/audio/music.h"

#include "engine/audio/fluidsynth_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace engine {
namespace {

constexpr int RATE = 44100;
constexpr double MAX_SECONDS = 120.0;

struct NoteEvent {
  long frame;
  int channel;
  int key;
  int velocity;  // 0: note off
};

// Text that starts with a digit is taken as a MIDI number. Otherwise a letter gives the semitone
// within the octave, an accidental shifts it by one, and the octave adds twelves: C4 is 0 + 5 * 12
// = 60, Bb2 is 11 - 1 + 3 * 12 = 46.
bool ParseKey(const std::string& s, int& key) {
  if (s.empty()) return false;
  if (std::isdigit(static_cast<unsigned char>(s[0]))) {
    key = std::atoi(s.c_str());
    return key >= 0 && key <= 127;
  }
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c < 'A' || c > 'G') return false;
  int k = base[c - 'A'];
  size_t i = 1;
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) k += s[i++] == '#' ? 1 : -1;
  // The octave is required, so "C" or "F#" alone is refused.
  if (i >= s.size()) return false;
  int octave = std::atoi(s.c_str() + i);
  if (octave < -1 || octave > 9) return false;
  key = k + (octave + 1) * 12;
  // Checked again because a valid octave can still leave the range: G#9 comes to 128 and Cb-1 to
  // -1.
  return key >= 0 && key <= 127;
}

bool ParsePattern(const nlohmann::json& p, std::vector<NoteEvent>& events, std::vector<std::pair<int, int>>& programs,
                  long& totalFrames, std::string& error) {
  if (!p.is_object() || !p.contains("tracks") || !p["tracks"].is_array() || p["tracks"].empty()) {
    error = "a music pattern needs a \"tracks\" array";
    return false;
  }
  double tempo = p.value("tempo", 120.0);
  if (!(tempo >= 30 && tempo <= 300)) {
    error = "\"tempo\" must be in [30, 300]";
    return false;
  }
  // At tempo 120 a beat is 44100 * 60 / 120 = 22050 frames.
  double framesPerBeat = RATE * 60.0 / tempo;
  double longest = 0;
  int nextChannel = 0;
  for (const auto& t : p["tracks"]) {
    if (!t.is_object() || !t.contains("notes") || !t["notes"].is_string()) {
      error = "each track needs a \"notes\" string";
      return false;
    }
    // A track without a channel takes the next free number, stepping over 9, which is percussion.
    // An explicit channel moves the counter past itself, so after an explicit 12 the next default
    // is 13.
    int channel = t.value("channel", nextChannel == 9 ? ++nextChannel : nextChannel);
    nextChannel = std::max(nextChannel, channel) + 1;
    int program = t.value("program", 0);
    int velocity = t.value("velocity", 90);
    // This also stops patterns with too many tracks: defaults fill 0 to 8 and 10 to 15, and a
    // sixteenth default track would get channel 16.
    if (channel < 0 || channel > 15 || program < 0 || program > 127 || velocity < 1 || velocity > 127) {
      error = "a track's channel, program or velocity is out of range";
      return false;
    }
    programs.push_back({channel, program});
    double beat = 0;
    std::istringstream in(t["notes"].get<std::string>());
    std::string tok;
    while (in >> tok) {
      size_t colon = tok.find(':');
      double len = colon == std::string::npos ? 1.0 : std::atof(tok.c_str() + colon + 1);
      // Written as a negated range so that NaN fails too. Text that is no number reads as 0 and is
      // refused here as well.
      if (!(len > 0 && len <= 64)) {
        error = "bad length in \"" + tok + "\"";
        return false;
      }
      std::string keys = tok.substr(0, colon);
      if (keys != "r") {
        std::istringstream ks(keys);
        std::string k;
        while (std::getline(ks, k, '+')) {
          int key = 0;
          if (!ParseKey(k, key)) {
            error = "bad note \"" + k + "\"";
            return false;
          }
          long on = std::lround(beat * framesPerBeat);
          // A note is released after 92% of its length, which leaves a gap before a repeat of the
          // same key. At tempo 120 a one-beat note starting at 0 ends at frame 20286, and the next
          // begins at 22050.
          long off = std::lround((beat + len * 0.92) * framesPerBeat);
          events.push_back({on, channel, key, velocity});
          events.push_back({off, channel, key, 0});
        }
      }
      beat += len;
    }
    // Measured from the beat counter rather than the last note-off, so a closing rest counts
    // towards the length.
    longest = std::max(longest, beat);
  }
  totalFrames = std::lround(longest * framesPerBeat);
  if (totalFrames <= 0 || totalFrames > static_cast<long>(MAX_SECONDS * RATE)) {
    error = "a music pattern must last between 0 and 120 s";
    return false;
  }
  // Tracks were appended one after another, so their events must be merged by time. Where a note
  // ends on the frame at which the same key starts again, sending the note-off second would cut
  // the new note.
  std::stable_sort(events.begin(), events.end(), [](const NoteEvent& a, const NoteEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.velocity < b.velocity;  // offs first
  });
  return true;
}

// Log handler that drops FluidSynth's messages.
void Quiet(int, const char*, void*) {}

}  // namespace

std::string FindGeneralMidiSoundfont() {
  for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        "/usr/share/sounds/sf2/default-GM.sf2"})
    if (std::filesystem::exists(p)) return p;
  return "";
}

AudioClipPtr RenderMusic(const std::string& name, const nlohmann::json& pattern, const std::string& soundfont,
                         const std::string& cacheDir, std::string& error) {
  std::vector<NoteEvent> events;
  std::vector<std::pair<int, int>> programs;
  long total = 0;
  if (!ParsePattern(pattern, events, programs, total, error)) return nullptr;
  if (soundfont.empty() || !std::filesystem::exists(soundfont)) {
    error = "no General MIDI soundfont is installed (timgm6mb-soundfont or fluid-soundfont-gm)";
    return nullptr;
  }
  std::string cachePath;
  if (!cacheDir.empty()) {
    // Pattern, soundfont path and soundfont size all enter the key, so a change to one of them
    // leads to another file name. This is why the soundfont must exist even when the rendering is
    // already cached.
    size_t key = std::hash<std::string>{}(pattern.dump() + "|" + soundfont + "|" +
                                          std::to_string(std::filesystem::file_size(soundfont)));
    std::ostringstream p;
    p << cacheDir << "/" << name << "-" << std::hex << key << ".f32";
    cachePath = p.str();
    // A rendering already on disk is played from there: nothing of it is held in memory.
    std::error_code sizeError;
    uintmax_t bytes = std::filesystem::file_size(cachePath, sizeError);
    // A frame is two floats, so one second must be 44100 * 8 = 352800 bytes. A file of another
    // size is not used and is rendered again.
    if (!sizeError && bytes == static_cast<uintmax_t>(total) * 2 * sizeof(float))
      if (AudioClipPtr cached = AudioClip::FromFloatFile(name, RATE, 2, cachePath, static_cast<size_t>(total)))
        return cached;
  }
  std::string missing;
  // Reached only without a usable cache file, so cached music plays even where FluidSynth is not
  // installed.
  const FluidSynthLibrary* lib = FluidSynthLibrary::Get(&missing);
  if (!lib) {
    error = missing;
    return nullptr;
  }
  const FluidSynthLibrary& fs = *lib;
  // Set before the synth exists, so messages from creating it and loading the soundfont are
  // dropped too.
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
    fs.setLogFunction(level, Quiet, nullptr);
  fluid_settings_t* settings = fs.newSettings();
  fs.settingsSetNum(settings, "synth.sample-rate", RATE);
  fs.settingsSetNum(settings, "synth.gain", 0.5);
  fs.settingsSetInt(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = fs.newSynth(settings);
  if (!synth || fs.synthSfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
    if (synth) fs.deleteSynth(synth);
    fs.deleteSettings(settings);
    error = "the soundfont " + soundfont + " could not be loaded";
    return nullptr;
  }
  // Channel 9 keeps the synth's percussion kit, so a program given for it has no effect.
  for (auto [channel, program] : programs)
    if (channel != 9) fs.synthProgramChange(synth, channel, program);
  // Rendered a piece at a time. With a cache each piece goes straight to its file, so the
  // whole track is never held (for 30 s: two float channels and a 16-bit copy, 16 MB at the
  // start of the first run); without one it is kept in 16 bits.
  std::ofstream out;
  std::string tmp;
  if (!cachePath.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    // Written under a temporary name and renamed when complete, so an interrupted run leaves no
    // partial file under the cache name.
    tmp = cachePath + ".tmp";
    out.open(tmp, std::ios::binary);
  }
  const bool toFile = out.is_open();
  std::vector<int16_t> pcm(toFile ? 0 : static_cast<size_t>(total) * 2);
  constexpr long PIECE = 4096;  // frames
  std::vector<float> left(PIECE), right(PIECE), piece(2 * PIECE);
  long at = 0;
  size_t next = 0;
  while (at < total) {
    while (next < events.size() && events[next].frame <= at) {
      const NoteEvent& e = events[next++];
      if (e.velocity > 0) fs.synthNoteOn(synth, e.channel, e.key, e.velocity);
      else fs.synthNoteOff(synth, e.channel, e.key);
    }
    // Each write stops at the next event, so notes start and end on their exact frame, and never
    // exceeds the buffers. With the next event at frame 20286, the pieces from 0 end at 4096,
    // 8192, 12288, 16384 and 20286.
    long until = next < events.size() ? std::min(total, events[next].frame) : total;
    if (until <= at) until = at + 1;
    until = std::min(until, at + PIECE);
    const size_t n = static_cast<size_t>(until - at);
    fs.synthWriteFloat(synth, static_cast<int>(n), left.data(), 0, 1, right.data(), 0, 1);
    for (size_t i = 0; i < n; ++i) {
      float l = std::clamp(left[i], -1.0f, 1.0f), r = std::clamp(right[i], -1.0f, 1.0f);
      if (toFile) {
        piece[2 * i] = l;
        piece[2 * i + 1] = r;
      } else {
        pcm[2 * (static_cast<size_t>(at) + i)] = ToPcm16(l);
        pcm[2 * (static_cast<size_t>(at) + i) + 1] = ToPcm16(r);
      }
    }
    if (toFile) out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(2 * n * sizeof(float)));
    at = until;
  }
  fs.deleteSynth(synth);
  fs.deleteSettings(settings);
  if (toFile) {
    // The cache keeps the float rendering (the key does not change); played from there.
    out.close();
    std::error_code ec;
    // The stream keeps a failure from an earlier write or from the close, so it is tested only
    // after closing.
    if (out) std::filesystem::rename(tmp, cachePath, ec);
    else std::filesystem::remove(tmp, ec);
    // If the rename or the reopening fails, control falls through to a second full rendering. Its
    // empty cache directory means no file is opened, so that call cannot recurse again.
    if (out && !ec)
      if (AudioClipPtr cached = AudioClip::FromFloatFile(name, RATE, 2, cachePath, static_cast<size_t>(total)))
        return cached;
    // The file could not be written (a full disk): the same rendering, held in memory.
    return RenderMusic(name, pattern, soundfont, "", error);
  }
  return std::make_shared<AudioClip>(name, RATE, 2, std::move(pcm));
}

}  // namespace engine
