#pragma once
// Simple CPU particles drawn as camera-facing quads. Storage is sized once (maxParticles), so a
// warmed system does not allocate while it runs.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/renderers.h"

namespace engine {

class ParticleSystem : public Renderer {
 public:
  struct Particle {
    Vector3 position;  ///< world
    Vector3 velocity;  ///< metres a second
    float age = 0;     ///< seconds
    float lifetime = 1;  ///< seconds
    float size = 0.2f;   ///< metres
  };

  int maxParticles = 256;          ///< storage size [Limit: 1..100000]
  int burstCount = 20;             ///< particles emitted at Play [Limit: >= 0]
  float rateOverTime = 0;          ///< particles a second while playing and looping [Limit: >= 0]
  bool loop = false;               ///< keeps emitting at rateOverTime
  float duration = 1;              ///< seconds a non-looping system plays [Limit: > 0]
  bool playOnAwake = true;
  float startLifetime = 1;         ///< seconds [Limit: > 0]
  float startSpeed = 3;            ///< metres a second
  float startSize = 0.25f;         ///< metres [Limit: > 0]
  float endSizeScale = 0.3f;       ///< size at death relative to start [Limit: >= 0]
  float spreadAngle = 35;          ///< cone half-angle around the transform's up, degrees [Limit: 0..180]
  Color startColor = Color::white();             ///< colour at birth
  Color endColor{1, 1, 1, 0};                    ///< colour at death
  float gravityModifier = 1;       ///< times 9.81 m/s² downwards
  std::shared_ptr<Texture2D> texture;  ///< null: a soft disc

  template <class V>
  void Fields(V& v) {
    v("maxParticles", maxParticles);
    v("burstCount", burstCount);
    v("rateOverTime", rateOverTime);
    v("loop", loop);
    v("duration", duration);
    v("playOnAwake", playOnAwake);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("endSizeScale", endSizeScale);
    v("spreadAngle", spreadAngle);
    v("startColor", startColor);
    v("endColor", endColor);
    v("gravityModifier", gravityModifier);
  }

  void Play();
  /// Stops emitting; `clear` also removes the live particles.
  void Stop(bool clear = false);
  void Clear();
  /// Emits `count` particles now.
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  /// Emitting or still showing particles.
  bool isAlive() const { return playing_ || count_ > 0; }
  int particleCount() const { return count_; }
  const Particle* particles() const { return particles_.data(); }
  /// Colour and size of a particle now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  /// Advances the particles by `dt` seconds (Update calls it with Time::deltaTime).
  void Simulate(float dt);

  Bounds bounds() const override;
  const char* TypeName() const override { return "ParticleSystem"; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The quad vertices the backend draws (reused between frames).
  std::vector<float> scratch;

 private:
  void Reserve();
  std::vector<Particle> particles_;
  int count_ = 0;
  bool playing_ = false;
  bool started_ = false;
  float time_ = 0, emitDebt_ = 0;
  uint32_t rng_ = 0x9e3779b9u;  ///< own generator, so effects never shift the game's random draws
  float NextFloat();
};

}  // namespace engine
