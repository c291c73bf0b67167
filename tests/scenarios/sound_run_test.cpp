// The game heard through the capture backend: what sounds first, and that the mix is neither
// silent nor clipped; the music setting silences music alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;
using scenario::Events;
using scenario::RunGame;

// 16-bit samples as read from a capture. `Rms()` answers a fraction of full scale and `Peak()` raw
// sample units, so their limits are not interchangeable: an RMS of 0.01 is about 328 raw units.
// With no samples both answer 0, the same as silence.
struct Wav {
  std::vector<int16_t> samples;
  double Rms() const {
    double s = 0;
    for (int16_t x : samples) s += static_cast<double>(x) * x;
    return samples.empty() ? 0 : std::sqrt(s / static_cast<double>(samples.size())) / 32768.0;
  }
  int Peak() const {
    int p = 0;
    // Widened to int before abs, so -32768 gives 32768, which int16_t cannot hold.
    for (int16_t x : samples) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
  }
};

// Skips a fixed 44-byte header without parsing it and takes the rest as samples in the machine's
// byte order: 48 bytes give 2 samples, and an odd last byte is dropped. A file that is missing or
// holds only a header gives an empty Wav, not an error.
Wav ReadWav(const fs::path& p) {
  Wav w;
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() <= 44) return w;
  w.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
  return w;
}

class SoundRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test name keeps the tests' saves, logs and captures apart; clearing it
    // first drops what an interrupted run left.
    dir = fs::path(HH_BINARY_DIR) / ("sound_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  scenario::Result Run(const std::string& args) {
    return RunGame("--headless --autoplay --seed 5 --data-dir " + (dir / "data").string() + " --events " +
                   (dir / "ev").string() + " " + args);
  }
  fs::path dir;
};

TEST_F(SoundRun, ThreeLevelsSoundInTheirOrderAndTheMixIsNeitherSilentNorClipped) {
  setenv("HH_AUDIO", "capture", 1);
  setenv("HH_AUDIO_WAV", (dir / "run.wav").string().c_str(), 1);
  auto r = Run("--levels 3");
  // Cleared before the ASSERT, which returns from the test on failure and would leave them set for
  // later tests in this process.
  unsetenv("HH_AUDIO");
  unsetenv("HH_AUDIO_WAV");
  ASSERT_EQ(r.status, 0) << r.out;
  // A row per kind of sound, in the order they must first be heard. `first` is the position among
  // played sounds, -1 until one matches; `rfind(prefix, 0) == 0` tests for a prefix.
  struct Kind {
    const char* what;
    std::function<bool(const std::string&, const std::string&)> is;
    long first = -1;
  } kinds[] = {
      {"lobby music", [](auto& k, auto& c) { return k == "music" && c == "music_lobby"; }},
      {"in-game music", [](auto& k, auto& c) { return k == "music" && c != "music_lobby"; }},
      {"footstep loop", [](auto& k, auto&) { return k == "footstep"; }},
      {"weapon", [](auto& k, auto& c) { return k == "fx" && c.rfind("swing_", 0) == 0; }},
      {"death or bite", [](auto& k, auto& c) {
         return k == "fx" && (c == "bite" || c.rfind("human_die", 0) == 0 || c == "zombie_die" || c.rfind("hit_", 0) == 0);
       }},
      {"result sting", [](auto& k, auto& c) { return k == "fx" && c.rfind("sting_", 0) == 0; }},
  };
  long n = 0;
  for (auto& e : Events(dir / "ev")) {
    if (e["type"] != "sound" || e["action"] != "play") continue;
    std::string k = e["kind"], c = e["clip"];
    for (Kind& kind : kinds)
      if (kind.first < 0 && kind.is(k, c)) kind.first = n;
    // Counts only played sounds, so other events do not shift positions: plays of lobby music,
    // lobby music, footstep give lobby 0 and footstep 2.
    ++n;
  }
  for (size_t i = 0; i < std::size(kinds); ++i) {
    ASSERT_GE(kinds[i].first, 0) << kinds[i].what << " never sounded";
    if (i > 0) {
      // Comparing neighbours is enough to prove the whole order.
      EXPECT_LT(kinds[i - 1].first, kinds[i].first) << kinds[i - 1].what << " before " << kinds[i].what;
    }
  }
  Wav w = ReadWav(dir / "run.wav");
  // 44100 frames a second, 2 channels, 20 seconds: 1,764,000 samples.
  ASSERT_GT(w.samples.size(), 44100u * 2 * 20) << "at least 20 s captured";
  EXPECT_GT(w.Rms(), 0.01) << "not silent";
  EXPECT_LT(w.Peak(), 32000) << "not clipped";
}

TEST_F(SoundRun, MusicOffIsSilentWhileEffectsStillSound) {
  ASSERT_EQ(RunGame("--data-dir " + (dir / "data").string() + " prefs set MusicSetting int 0").status, 0);
  ASSERT_EQ(RunGame("--data-dir " + (dir / "data").string() + " prefs set SoundSetting int 0").status, 0);
  setenv("HH_AUDIO", "capture", 1);
  setenv("HH_AUDIO_WAV", (dir / "run.wav").string().c_str(), 1);
  auto r = Run("--levels 1");
  ASSERT_EQ(r.status, 0) << r.out;
  Wav nothing = ReadWav(dir / "run.wav");
  // Needed before the peak check, since a missing capture also has a peak of 0.
  ASSERT_FALSE(nothing.samples.empty());
  EXPECT_EQ(nothing.Peak(), 0) << "with both off, music included, nothing is heard";

  // Only effects are switched back on; the music setting stays 0 in the same data directory.
  ASSERT_EQ(RunGame("--data-dir " + (dir / "data").string() + " prefs set SoundSetting int 1").status, 0);
  fs::remove(dir / "run.wav");
  r = Run("--levels 1");
  unsetenv("HH_AUDIO");
  unsetenv("HH_AUDIO_WAV");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_GT(ReadWav(dir / "run.wav").Rms(), 0.001) << "effects sound with the music off";
}

TEST_F(SoundRun, TheEventLogIsTheSameWhateverTheOutput) {
  // Sound lines follow what the manager started, not what a device still plays: OpenAL's
  // null device plays in real time while the headless run races ahead of it.
  setenv("ALSOFT_DRIVERS", "null", 1);
  std::string logs[2];
  const char* outputs[2] = {"openal", "null"};
  for (int i = 0; i < 2; ++i) {
    // Each output starts from no saved data, so progress from the first run cannot change the
    // second.
    fs::remove_all(dir / "data");
    setenv("HH_AUDIO", outputs[i], 1);
    auto r = Run("--levels 2");
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(dir / "ev");
    logs[i].assign((std::istreambuf_iterator<char>(in)), {});
  }
  unsetenv("HH_AUDIO");
  // Two empty logs would also compare equal, so sound lines must be present first.
  EXPECT_NE(logs[0].find("\"type\":\"sound\""), std::string::npos);
  EXPECT_EQ(logs[0], logs[1]);
}

}  // namespace
