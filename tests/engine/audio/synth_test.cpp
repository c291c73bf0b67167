/*
 * Renders sounds from JSON descriptions and checks them by measurement: presets become synthesised
 * effects, and note patterns become music played through a soundfont. Sign changes stand in for
 * pitch and brightness, peak and RMS for level. The music tests also follow a rendering into its
 * cache folder and back, including a cache file cut short. One constant is set before any test
 * runs, because whether FluidSynth was loaded at start can no longer be told once music has been
 * rendered.
 */
#include <gtest/gtest.h>

#include <link.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/audio/music.h"
#include "engine/audio/synth.h"

namespace {

using namespace engine;
using nlohmann::json;

// Compares each sample in the range with the one before it, counting zero as positive. A sine
// crosses twice a cycle, so 200 Hz over 0.1 s gives about 40.
int ZeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n;
}

TEST(Synth, RendersTheSlideNormalisedAndTheSameEveryTime) {
  json j = {{"duration", 0.4},
            {"volume", 0.7},
            {"layers", {{{"wave", "sine"}, {"freq", 200}, {"freqEnd", 1600}, {"sustain", 1}}}}};
  SynthPreset p;
  std::string error;
  ASSERT_TRUE(ParseSynthPreset(j, p, error)) << error;
  AudioClipPtr a = RenderSynth("slide", p), b = RenderSynth("slide", p);
  ASSERT_EQ(a->frames(), static_cast<size_t>(0.4 * 44100));
  EXPECT_EQ(a->samples(), b->samples());
  // The peak comes out at the preset's volume, whatever level the layer itself reached.
  EXPECT_NEAR(CapturePeak(a->samples()), 0.7f, 1e-4f);
  const auto& s = a->samples();
  // A slide even in Hz would average 375 and 1425 Hz over these quarters, a ratio of 3.8. Asking
  // for more than 4 needs one that climbs faster towards its end.
  EXPECT_GT(ZeroCrossings(s, s.size() * 3 / 4, s.size()), 4 * ZeroCrossings(s, 0, s.size() / 4))
      << "the pitch rises";
}

TEST(Synth, LowpassTakesTheEdgeOffNoiseAndLayersStartLate) {
  auto render = [](json layer) {
    SynthPreset p;
    std::string error;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
    // returns a clip cannot do.
    EXPECT_TRUE(ParseSynthPreset({{"duration", 0.3}, {"layers", {layer}}}, p, error)) << error;
    return RenderSynth("n", p);
  };
  AudioClipPtr raw = render({{"wave", "noise"}, {"sustain", 1}});
  AudioClipPtr dull = render({{"wave", "noise"}, {"sustain", 1}, {"lowpass", 300}});
  EXPECT_LT(ZeroCrossings(dull->samples(), 0, dull->frames()), ZeroCrossings(raw->samples(), 0, raw->frames()) / 4);
  AudioClipPtr late = render({{"wave", "square"}, {"start", 0.2}, {"sustain", 1}});
  // Stops 0.01 s before the layer starts at 0.2 s, so the boundary itself is left out and exact
  // zeros can be asked for.
  std::vector<float> head(late->samples().begin(), late->samples().begin() + 0.19 * 44100);
  EXPECT_EQ(CapturePeak(head), 0.0f);
}

TEST(Synth, BadPresetsAreRefusedWithTheMemberNamed) {
  struct Case {
    json preset;
    const char* says;
  } cases[] = {
      {json::array(), "object"},
      {{{"duration", 0.2}}, "layers"},
      {{{"layers", {{{"wave", "kazoo"}}}}}, "kazoo"},
      {{{"layers", {{{"freq", -5}}}}}, "freq"},
      {{{"duration", 1e9}, {"layers", {json::object()}}}, "duration"},
      {{{"layers", {{{"attack", "fast"}}}}}, "attack"},
  };
  // Every case has to be refused, with an error that contains the given fragment.
  for (const Case& c : cases) {
    SynthPreset p;
    std::string error;
    EXPECT_FALSE(ParseSynthPreset(c.preset, p, error)) << c.preset.dump();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(Music, NotePatternsRenderThroughTheSoundfontAndAreCached) {
  std::string sf = FindGeneralMidiSoundfont();
  ASSERT_FALSE(sf.empty()) << "install timgm6mb-soundfont (scripts/setup.sh)";
  json pattern = {{"tempo", 120},
                  {"tracks", {{{"program", 0}, {"notes", "C4:1 E4:1 G4+C5:2"}}, {{"channel", 9}, {"notes", "36:1 38:1"}}}}};
  std::string cache = std::string(HH_BINARY_DIR) + "/music_cache_test";
  // Leftovers of an earlier run would spare the first call its rendering and upset the file count
  // below.
  std::filesystem::remove_all(cache);
  std::string error;
  AudioClipPtr clip = RenderMusic("tune", pattern, sf, cache, error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  // The first track has 1 + 1 + 2 beats, as the chord G4+C5 shares one length. At 0.5 s a beat
  // that is 2 s; the drum track is shorter and does not set the length.
  EXPECT_EQ(clip->frames(), static_cast<size_t>(2 * 44100)) << "four beats at 120 bpm";
  std::vector<float> samples = clip->FloatSamples();
  float rms = CaptureRms(samples, 0, static_cast<long>(clip->frames()));
  EXPECT_GT(rms, 0.01f);
  EXPECT_LE(CapturePeak(samples), 1.0f);
  // One rendering leaves exactly one file behind; the later lookup of the file to cut relies on
  // that.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
  AudioClipPtr again = RenderMusic("tune", pattern, sf, cache, error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FloatSamples(), samples);
  // Cached music is played from its file; without a cache it is held in 16 bits, the same to
  // a 16-bit step.
  EXPECT_TRUE(clip->onDisk());
  EXPECT_TRUE(again->onDisk());
  AudioClipPtr held = RenderMusic("tune", pattern, sf, "", error);
  ASSERT_TRUE(held);
  EXPECT_FALSE(held->onDisk());
  std::vector<float> heldSamples = held->FloatSamples();
  ASSERT_EQ(heldSamples.size(), samples.size());
  // An odd stride visits both channels in turn. ASSERT stops at the first sample that is off
  // instead of reporting thousands.
  for (size_t i = 0; i < samples.size(); i += 97) ASSERT_NEAR(heldSamples[i], samples[i], 1.0f / 32767) << i;
  // A cache folder that cannot be made: held in memory as well, the same rendering.
  AudioClipPtr unwritable = RenderMusic("tune", pattern, sf, "/proc/hh_no_music_cache", error);
  ASSERT_TRUE(unwritable) << error;
  EXPECT_FALSE(unwritable->onDisk());
  EXPECT_EQ(unwritable->FloatSamples(), heldSamples);
  // A cache file cut short under a playing clip reads as silence past the cut, with no crash;
  // one found short is rendered again rather than trusted.
  std::filesystem::path file = *std::filesystem::directory_iterator(cache);
  // Leaves 1000 samples, 500 stereo frames, while the clips made from the file are still held.
  std::filesystem::resize_file(file, 1000 * sizeof(float));
  // Filled with ones, so the zeros expected below must have been written by ReadSamples.
  std::vector<float> tail(8, 1.0f);
  EXPECT_FALSE(again->ReadSamples(again->sampleCount() - 8, 8, tail.data()));
  EXPECT_EQ(tail, std::vector<float>(8, 0.0f));
  // A file with fewer samples than the stated frames need gives no clip at all.
  EXPECT_EQ(AudioClip::FromFloatFile("tune", 44100, 2, file.string(), clip->frames()), nullptr);
  AudioClipPtr rerendered = RenderMusic("tune", pattern, sf, cache, error);
  ASSERT_TRUE(rerendered);
  EXPECT_EQ(rerendered->FloatSamples(), samples);
  pattern["tempo"] = 60;  // a changed pattern is rendered anew, not read from the old file
  AudioClipPtr slower = RenderMusic("tune", pattern, sf, cache, error);
  ASSERT_TRUE(slower);
  // The same four beats now last a second each.
  EXPECT_EQ(slower->frames(), static_cast<size_t>(4 * 44100));
  std::filesystem::remove_all(cache);
}

// Walks the shared objects loaded in this process. The callback is a plain function pointer, so
// the lambda captures nothing and gets found through the void pointer; returning 0 keeps the walk
// going.
bool FluidSynthMapped() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        if (info->dlpi_name && std::string_view(info->dlpi_name).find("/libfluidsynth.so") != std::string_view::npos)
          *static_cast<bool*>(out) = true;
        return 0;
      },
      &found);
  return found;
}
// Initialised before main, and so before any test could render music and bring the library in.
const bool FLUIDSYNTH_MAPPED_AT_START = FluidSynthMapped();

TEST(Music, FluidSynthIsOpenedWhenMusicIsFirstRenderedNotAtStart) {
  EXPECT_FALSE(FLUIDSYNTH_MAPPED_AT_START) << "FluidSynth and what it pulls in are mapped before any music is rendered";
  std::string sf = FindGeneralMidiSoundfont();
  ASSERT_FALSE(sf.empty()) << "install timgm6mb-soundfont (scripts/setup.sh)";
  std::string error;
  AudioClipPtr clip = RenderMusic("open", {{"tracks", {{{"notes", "C4:1"}}}}}, sf, "", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_GT(CaptureRms(clip->FloatSamples(), 0, static_cast<long>(clip->frames())), 0.01f);
  // Rendering above must have loaded the library by now, which also shows that the name being
  // searched for is the right one.
  EXPECT_TRUE(FluidSynthMapped());
}

TEST(Music, BadPatternsAndAMissingSoundfontAreRefused) {
  std::string sf = FindGeneralMidiSoundfont();
  struct Case {
    json pattern;
    const char* says;
  } cases[] = {
      {json::object(), "tracks"},
      {{{"tracks", {{{"notes", "H4:1"}}}}}, "H4"},
      {{{"tracks", {{{"notes", "C4:0"}}}}}, "length"},
      {{{"tempo", 1}, {"tracks", {{{"notes", "C4"}}}}}, "tempo"},
      {{{"tracks", {{{"program", 400}, {"notes", "C4"}}}}}, "range"},
  };
  // These patterns go in with the soundfont that was found, so the error must be about the
  // pattern. The last call turns this round, with a plain pattern and a path that does not exist.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RenderMusic("bad", c.pattern, sf, "", error)) << c.pattern.dump();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(RenderMusic("x", {{"tracks", {{{"notes", "C4"}}}}}, "/nonexistent.sf2", "", error));
  EXPECT_NE(error.find("soundfont"), std::string::npos);
}

}  // namespace
