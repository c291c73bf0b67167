// The audio frame with 200 characters' sources: every source moves each frame and plays a
// positioned loop or one-shots, more than the voice pool holds, so voices are reused too.
// Backends: capture (the frame's mixing included), the OpenAL device (ALSOFT_DRIVERS=null for
// a machine without a card), and null.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace {

using namespace engine;

constexpr int CHARACTERS = 200;

AudioClipPtr Clip(float seconds) {
  std::vector<float> s(static_cast<size_t>(seconds * Audio::CAPTURE_RATE));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
  return std::make_shared<AudioClip>("step", Audio::CAPTURE_RATE, 1, std::move(s));
}

void AudioFrame(benchmark::State& state, AudioBackend backend) {
  Runtime rt;
  if (Audio::Init(backend) != backend) {
    state.SkipWithError("backend unavailable");
    return;
  }
  AudioClipPtr loop = Clip(0.5f), shot = Clip(0.2f);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < CHARACTERS; ++i) {
    AudioSource* s = GameObject::Create("c")->AddComponent<AudioSource>();
    s->transform()->set_position({static_cast<float>(i % 20) * 2.0f, 0, static_cast<float>(i / 20) * 2.0f});
    s->spatialBlend = 1;
    s->clip = loop;
    s->loop = true;
    s->volume = 0.2f + 0.8f * static_cast<float>(i % 7) / 7.0f;
    s->Play();
    sources.push_back(s);
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < CHARACTERS; ++i) {
      Transform* t = sources[static_cast<size_t>(i)]->transform();
      Vector3 p = t->position();
      t->set_position({p.x + 0.01f, p.y, p.z});
      if ((i + frame) % 50 == 0) sources[static_cast<size_t>(i)]->PlayOneShot(shot);  // four one-shots a frame
    }
    Audio::SetListener({20, 1.6f, 20}, {0, 0, 1}, {0, 1, 0});
    Audio::Update(1.0f / 60.0f);
    if (backend == AudioBackend::Capture && Audio::CapturedFrames() > Audio::CAPTURE_RATE * 30) Audio::ClearCapture();
  }
  state.counters["voices"] = Audio::VoicesInUse();
  state.counters["stolen/frame"] = static_cast<double>(Audio::VoicesStolen()) / frame;
  Audio::Shutdown();
}

BENCHMARK_CAPTURE(AudioFrame, capture, AudioBackend::Capture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AudioFrame, openal_device, AudioBackend::OpenAL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AudioFrame, null, AudioBackend::Null)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
