/*
 * Plays generated tones through the audio mixer and judges what comes out by measuring it. Under
 * the capture backend the mix is kept in memory as interleaved stereo, so a test notes the
 * captured frame count, acts, runs some frames, and takes the RMS or peak of the stretch since.
 * The shared fixture opens that backend and steps the runtime and the mixer together. Two tests
 * stand apart from it: one keeps time on the null backend, and one opens the default device in a
 * child process that has no usable driver.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"
#include "tests/support/counting_new.h"

namespace {

using namespace engine;

constexpr int RATE = Audio::CAPTURE_RATE;

AudioClipPtr Tone(float seconds, float freq = 440.0f, float amp = 0.5f, int channels = 1) {
  size_t frames = static_cast<size_t>(seconds * RATE);
  std::vector<float> s(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          amp * std::sin(2.0f * 3.14159265f * freq * static_cast<float>(i) / RATE);
  return std::make_shared<AudioClip>("tone", RATE, channels, std::move(s));
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Init answers the backend it really opened. A fatal failure here keeps the test body from
    // running against another one.
    ASSERT_EQ(Audio::Init(AudioBackend::Capture), AudioBackend::Capture);
    // Position, forward, up: looking along +z with +y up, this listener has +x on the right.
    Audio::SetListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  }
  void TearDown() override { Audio::Shutdown(); }
  AudioSource* Source(const char* name, Vector3 at = {}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(at);
    return go->AddComponent<AudioSource>();
  }
  // Runs `seconds` of frames and answers the RMS of what they mixed.
  float Run(float seconds, int channel = -1, float dt = 1.0f / 60.0f) {
    // Noted before the first step, so sound mixed by earlier calls stays out of the RMS.
    long from = Audio::CapturedFrames();
    // The 1e-4 slack absorbs rounding in the repeated sum: 0.2 s at 1/60 is 12 steps, and without
    // it a sum just short of 0.2 would add a thirteenth.
    for (float t = 0; t < seconds - 1e-4f; t += dt) {
      // The runtime goes first, so a volume changed during the step is in place when the same
      // frame is mixed.
      rt.Step(dt);
      Audio::Update(dt);
    }
    return CaptureRms(Audio::Captured(), from, Audio::CapturedFrames(), channel);
  }
  // As a fixture member this outlives TearDown, so Audio::Shutdown runs while the sources still
  // exist.
  Runtime rt;
};

TEST_F(CaptureTest, LevelFollowsVolumeAndMuteAndStopsWithTheClip) {
  AudioSource* src = Source("speaker");
  src->clip = Tone(0.5f, 440.0f, 0.5f);
  src->Play();
  Run(0.05f);  // past the first mix's gain ramp
  float full = Run(0.2f);
  // A centred mono sine: heard on both sides, below its own RMS (amp / sqrt 2) by the pan law.
  EXPECT_GT(full, 0.15f * Audio::MASTER_GAIN);
  // The ceiling is 0.354 times the master gain, with 0.01 to spare.
  EXPECT_LT(full, 0.5f / std::sqrt(2.0f) * Audio::MASTER_GAIN + 0.01f);
  // The two sides are measured on successive stretches, not the same one, as each Run moves the
  // clip on. The tone is steady there, so the order in which the two calls are evaluated makes no
  // difference.
  EXPECT_NEAR(Run(0.05f, 0), Run(0.05f, 1), 0.01f);
  src->volume = 0.5f;
  EXPECT_NEAR(Run(0.2f) / full, 0.5f, 0.05f);
  src->mute = true;
  Run(0.05f);  // the mixer ramps gain changes over one update to avoid clicks
  EXPECT_LT(Run(0.1f), 1e-4f);
  src->mute = false;
  Run(0.2f);  // past the clip's end
  EXPECT_FALSE(src->isPlaying());
  EXPECT_LT(Run(0.1f), 1e-4f);
}

TEST_F(CaptureTest, LoopPlaysPastTheClipUntilStopped) {
  AudioSource* src = Source("loop");
  src->clip = Tone(0.1f);
  src->loop = true;
  src->Play();
  // Played once, a 0.1 s clip would fill only a fifth of this stretch.
  EXPECT_GT(Run(0.5f), 0.1f);
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_LT(Run(0.1f), 1e-4f);
}

TEST_F(CaptureTest, OneShotIsHeardWhereAndWhenItWasPlayed) {
  AudioSource* right = Source("right", {5, 0, 0});
  // Fully spatial, so the position relative to the listener decides the balance between the sides.
  right->spatialBlend = 1;
  // Puts some silence into the capture ahead of the shot, so the check on frames 0 to start has
  // something to measure.
  Run(0.1f);
  long start = Audio::CapturedFrames();
  right->PlayOneShot(Tone(0.2f));
  Run(0.4f);
  const auto& cap = Audio::Captured();
  EXPECT_LT(CaptureRms(cap, 0, start), 1e-4f);
  // RATE / 5 frames are 0.2 s, the length of the clip. Channel 0 is the left side and 1 the right.
  float l = CaptureRms(cap, start, start + RATE / 5, 0), r = CaptureRms(cap, start, start + RATE / 5, 1);
  EXPECT_GT(r, 0.05f);
  EXPECT_GT(r, 3 * l) << "a source on the listener's right is heard on the right";
  // Measuring from 0.25 s leaves 0.05 s after the clip's end before silence is demanded.
  EXPECT_LT(CaptureRms(cap, start + RATE / 4, Audio::CapturedFrames()), 1e-4f) << "silent after its 0.2 s";

  // Turning round puts it on the left.
  Audio::SetListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
  start = Audio::CapturedFrames();
  right->PlayOneShot(Tone(0.2f));
  Run(0.2f);
  EXPECT_GT(CaptureRms(Audio::Captured(), start, start + RATE / 5, 0),
            3 * CaptureRms(Audio::Captured(), start, start + RATE / 5, 1));
}

TEST_F(CaptureTest, FarSourcesFadeOutAndPitchChangesLength) {
  AudioSource* far = Source("far", {0, 0, 60});
  far->spatialBlend = 1;
  far->clip = Tone(0.3f);
  far->Play();
  EXPECT_LT(Run(0.2f), 1e-3f);
  far->Stop();
  AudioSource* fast = Source("fast");
  fast->clip = Tone(0.4f);
  // At double pitch the 0.4 s clip is over after 0.2 s, inside the 0.25 s run below.
  fast->pitch = 2.0f;
  fast->Play();
  Run(0.25f);
  EXPECT_FALSE(fast->isPlaying()) << "twice the rate ends in half the time";
}

TEST_F(CaptureTest, BurstOfOneShotsReusesTheQuietestVoiceWithoutAllocating) {
  // Long enough that no voice ends by itself: only 0.05 s is mixed in this test, so a voice
  // changes hands only by being taken over.
  AudioClipPtr clip = Tone(1.0f);
  std::vector<AudioSource*> sources;
  // One source per voice and 20 to spare, so ActiveVoices on a source tells whether its own voice
  // was taken.
  for (int i = 0; i < Audio::VOICE_COUNT + 20; ++i) sources.push_back(Source("s"));
  AudioSource* quiet = sources[0];
  quiet->PlayOneShot(clip, 0.05f);
  // With the quiet shot before it, this loop brings the voices started to exactly VOICE_COUNT, and
  // the next start has to take one over.
  for (int i = 1; i < Audio::VOICE_COUNT; ++i) sources[static_cast<size_t>(i)]->PlayOneShot(clip);
  Run(0.05f);
  EXPECT_EQ(Audio::VoicesInUse(), Audio::VOICE_COUNT);
  {
    test_support::AllocScope scope;
    sources[static_cast<size_t>(Audio::VOICE_COUNT)]->PlayOneShot(clip);
    // The count is read before the expectation could build a failure message, which would itself
    // allocate.
    EXPECT_EQ(scope.count(), 0);
  }
  EXPECT_EQ(quiet->ActiveVoices(), 0) << "the quietest voice is the one reused";
  EXPECT_EQ(sources[1]->ActiveVoices(), 1);
  // Among equals, the oldest goes first.
  sources[static_cast<size_t>(Audio::VOICE_COUNT + 1)]->PlayOneShot(clip);
  EXPECT_EQ(sources[1]->ActiveVoices(), 0);
  EXPECT_EQ(sources[2]->ActiveVoices(), 1);
  // One taken from the quiet source and one from sources[1].
  EXPECT_EQ(Audio::VoicesStolen(), 2);
  {
    test_support::AllocScope scope;
    for (int i = 0; i < 200; ++i) sources[static_cast<size_t>(i % sources.size())]->PlayOneShot(clip);
    EXPECT_EQ(scope.count(), 0);
  }
  EXPECT_EQ(Audio::VoicesInUse(), Audio::VOICE_COUNT);
}

// One clip started on many voices in the same frame (every monster of a level getting up at
// once) sounds as loud as the square root of their number would, not that many times one: the
// mix stays clear of full scale. Started a frame apart, each sounds at its own level.
TEST_F(CaptureTest, OneClipStartedOnManyVoicesAtOnceSumsToTheLoudnessOfItsSquareRoot) {
  // 420 Hz repeats every frame of 1/60 s: starts a frame apart are in phase as well.
  AudioClipPtr clip = Tone(0.5f, 420.0f, 0.9f);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 8; ++i) sources.push_back(Source("s"));
  sources[0]->PlayOneShot(clip);
  const float one = Run(0.2f);
  // Together with the 0.2 s just measured this outlasts the 0.5 s clip, so the burst starts from
  // silence.
  Run(0.5f);
  for (AudioSource* s : sources) s->PlayOneShot(clip);
  // PlayOneShot mixes nothing by itself; the burst's first frame comes with the next update, so
  // noting the count after the starts loses none of it.
  long from = Audio::CapturedFrames();
  const float eight = Run(0.2f);
  // About 2.83 times the single shot, where eight equal copies in phase would add up to 8.
  EXPECT_NEAR(eight / one, std::sqrt(8.0f), 0.1f);
  // from counts frames and the capture holds two samples for each, hence the factor of two.
  std::vector<float> burst(Audio::Captured().begin() + 2 * from, Audio::Captured().end());
  EXPECT_LT(CapturePeak(burst), 0.98f) << "the stacked burst stays under full scale";
  Run(0.5f);
  // A frame apart, two starts are two sounds, the second as loud as the first alone.
  sources[0]->PlayOneShot(clip);
  Run(1.0f / 60.0f);
  sources[1]->PlayOneShot(clip);
  const float two = Run(0.2f);
  // Two copies in phase add up to double. Had they been treated as started together, the ratio
  // would be sqrt 2, about 1.41.
  EXPECT_NEAR(two / one, 2.0f, 0.1f);
}

TEST_F(CaptureTest, LoopingMusicOutlivesABurstOfOneShots) {
  AudioSource* music = Source("music");
  music->clip = Tone(2.0f, 220.0f);
  music->loop = true;
  music->volume = 0.01f;  // quieter than any one-shot, still kept
  music->Play();
  AudioSource* fx = Source("fx");
  // Twice as many shots as there are voices, with no update in between, so the later ones must
  // take voices over. Each call makes a clip of its own, so these do not count as one clip started
  // many times.
  for (int i = 0; i < Audio::VOICE_COUNT * 2; ++i) fx->PlayOneShot(Tone(0.5f));
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(CaptureTest, VolumeFadesThroughATweenAndTheFadeCanBeKilled) {
  AudioSource* src = Source("music");
  src->clip = Tone(3.0f);
  src->loop = true;
  src->Play();
  // The target is the handle by which Kill(src) finds this fade further down. Both lambdas hold
  // the bare pointer, so the source has to live as long as the tween runs.
  Tweens::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, 0.0f, 1.0f)
      .SetEase(Ease::Linear)
      .SetTarget(src);
  float early = Run(0.2f);
  float late = Run(0.6f);
  EXPECT_LT(late, early);
  // At 0.8 s into a linear fade of 1 s about a fifth of the starting volume is left, so the kill
  // lands on a fade still under way.
  EXPECT_GT(src->volume, 0.0f);
  EXPECT_EQ(Tweens::Kill(src), 1);
  float held = src->volume;
  Run(0.5f);
  EXPECT_FLOAT_EQ(src->volume, held) << "a killed fade leaves the volume where it was";
}

// A clip whose every piece differs (a swelling tone), so a piece played twice, dropped or out
// of order shows in the mix.
enum class Held { Floats, SixteenBits, File };

// Gives the same samples in whichever form is asked for: floats in memory, 16-bit values, or a raw
// float file that the clip reads from.
AudioClipPtr Swell(float seconds, int channels, Held held) {
  AudioClipPtr t = Tone(seconds, 523.0f, 0.8f, channels);
  std::vector<float> s = t->samples();
  // The gain climbs from 0.1 to just under 1 over the clip, passing 0.55 halfway.
  for (size_t i = 0; i < s.size(); ++i) s[i] *= 0.1f + 0.9f * static_cast<float>(i) / static_cast<float>(s.size());
  if (held == Held::Floats) return std::make_shared<AudioClip>("swell", RATE, channels, std::move(s));
  if (held == Held::File) {
    std::string path = ::testing::TempDir() + "/swell.f32";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the clip opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.data()),
                                                 static_cast<std::streamsize>(s.size() * sizeof(float)));
    return AudioClip::FromFloatFile("swell", RATE, channels, path, s.size() / static_cast<size_t>(channels));
  }
  std::vector<int16_t> p(s.size());
  for (size_t i = 0; i < s.size(); ++i) p[i] = ToPcm16(s[i]);
  return std::make_shared<AudioClip>("swell", RATE, channels, std::move(p));
}

TEST_F(CaptureTest, LongClipsStreamedInPiecesSoundAsWhenUploadedWhole) {
  struct Case {
    const char* name;
    int channels;
    bool loop;
    Held held;
  } cases[] = {{"mono once", 1, false, Held::Floats},
               {"stereo loop", 2, true, Held::Floats},
               {"16-bit stereo loop", 2, true, Held::SixteenBits},
               {"16-bit mono once", 1, false, Held::SixteenBits},
               {"stereo loop read from its file", 2, true, Held::File}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipPtr clip = Swell(2.3f, c.channels, c.held);
    ASSERT_TRUE(clip);
    AudioClipPtr whole = Swell(2.3f, c.channels, Held::Floats);
    std::vector<float> mixed[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
      // Opening the backend anew starts a fresh capture, so both runs begin at frame 0 and can be
      // compared sample by sample.
      ASSERT_EQ(Audio::Init(AudioBackend::Capture), AudioBackend::Capture);
      // The clip lasts 2.3 s: a limit of 1 s has it streamed, one of a million seconds has it
      // uploaded whole.
      Audio::SetStreamMinSeconds(streamed ? 1.0f : 1e6f);
      AudioSource* src = Source("music");
      src->clip = streamed ? clip : whole;  // against the plain float clip uploaded whole
      src->loop = c.loop;
      src->Play();
      Run(3.5f);  // past the end: once more round, or silence
      EXPECT_EQ(src->isPlaying(), c.loop) << (streamed ? "streamed" : "whole");
      mixed[streamed] = Audio::Captured();
      // Removed so that the source is not still there when the next run opens the backend again.
      rt.DestroyImmediate(src->gameObject());
    }
    // The setting is static, so it is put to 3 s here and not left at the 1 s of the last run.
    Audio::SetStreamMinSeconds(3.0f);
    ASSERT_EQ(mixed[0].size(), mixed[1].size());
    // Two silent captures would match as well, so this shows there was sound. At 2 s of 2.3 s the
    // swell's gain is about 0.88.
    EXPECT_GT(CaptureRms(mixed[1], RATE * 2, RATE * 2 + RATE / 10), 0.05f) << "the loud end of the clip is heard";
    float worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < mixed[0].size(); ++i)
      if (std::fabs(mixed[0][i] - mixed[1][i]) > worst) worst = std::fabs(mixed[0][i] - mixed[1][i]), at = i;
    // The tolerance leaves room for 16-bit rounding, whose step is about 3e-5. The index counts
    // samples, two to a frame.
    EXPECT_LT(worst, 1e-4f) << "first differs at frame " << at / 2;
  }
}

TEST_F(CaptureTest, DestroyedSourceFreesItsVoicesAndTheCaptureWritesAWav) {
  AudioSource* src = Source("gone");
  src->clip = Tone(1.0f, 330.0f, 0.9f, 2);
  src->Play();
  Run(0.3f);
  GameObject* go = src->gameObject();
  rt.DestroyImmediate(go);
  // No update runs in between: destroying the object must free the voice at once.
  EXPECT_EQ(Audio::VoicesInUse(), 0);
  std::string path = std::string(HH_BINARY_DIR) + "/audio_test_capture.wav";
  ASSERT_TRUE(WriteWav(path, Audio::Captured(), RATE));
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  // Opened at its end, the file tells its size: a 44-byte header and two bytes for each sample.
  EXPECT_EQ(static_cast<long>(f.tellg()), 44 + static_cast<long>(Audio::Captured().size()) * 2);
  EXPECT_LE(CapturePeak(Audio::Captured()), 1.0f);
  std::remove(path.c_str());
}

TEST(NullAudio, TracksWhatPlaysForHowLongWithoutADevice) {
  Runtime rt;
  ASSERT_EQ(Audio::Init(AudioBackend::Null), AudioBackend::Null);
  AudioSource* src = GameObject::Create("s")->AddComponent<AudioSource>();
  src->clip = Tone(0.5f);
  src->Play();
  // 20 updates of 0.02 s make 0.4 s, short of the 0.5 s clip; the next 20 reach 0.8 s, past its
  // end.
  for (int i = 0; i < 20; ++i) Audio::Update(0.02f);
  EXPECT_TRUE(src->isPlaying());
  for (int i = 0; i < 20; ++i) Audio::Update(0.02f);
  EXPECT_FALSE(src->isPlaying());
  src->loop = true;
  src->Play();
  // 2 s, four times round the clip.
  for (int i = 0; i < 100; ++i) Audio::Update(0.02f);
  EXPECT_TRUE(src->isPlaying());
  src->PlayOneShot(nullptr);  // nothing to play: nothing happens
  EXPECT_EQ(src->ActiveVoices(), 1);
  EXPECT_TRUE(Audio::Captured().empty());
  Audio::Shutdown();
}

// Runs in a fresh process: opens the default device with no usable driver and exits 0 when
// exactly one line reached stderr and sources still report what they play.
[[noreturn]] void OpenWithNoDriver() {
  setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
  unsetenv("HH_AUDIO");
  std::string log = std::string(HH_BINARY_DIR) + "/audio_no_device_stderr.txt";
  // From here on stderr goes to the log, where the lines can be counted. Code 90 marks a failed
  // redirect.
  if (!std::freopen(log.c_str(), "w", stderr)) std::_Exit(90);
  AudioBackend b = Audio::Init(AudioBackend::Auto);
  Runtime rt;
  AudioSource* src = GameObject::Create("s")->AddComponent<AudioSource>();
  src->clip = Tone(0.2f);
  src->Play();
  Audio::Update(0.1f);
  // The log is read back through a second stream, so buffered output has to reach the file first.
  std::fflush(stderr);
  std::ifstream in(log);
  std::string line, all;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    all += line;
  }
  bool ok = b == AudioBackend::Null && lines == 1 && all.find("no sound device") != std::string::npos && src->isPlaying();
  // A failure carries the line count: 12 means two lines, 11 means the one line came but another
  // condition failed. _Exit skips destructors and exit handlers.
  std::_Exit(ok ? 0 : 10 + lines);
}

// The checks themselves run in the child; the parent learns the result from its exit code.
TEST(NoDevice, PlaysOnSilentlyWithOneWarningLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: OpenAL reads its drivers once
  EXPECT_EXIT(OpenWithNoDriver(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
