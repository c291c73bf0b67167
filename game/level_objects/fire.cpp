/*
 * Runs a fire pit through three conditions: cold, burning and put out. While cold, Update draws at
 * intervals until a draw calls Ignite; from then on each Update checks the level's characters
 * against the flames instead. StopFire ends both the draws and the burning. The state is held in
 * startTime, negative until ignition, and isExtinguished.
 */
#include "game/level_objects/fire.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderers.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/sound/sound_manager.h"

namespace game {

void Fire::Awake() {
  // Built before the lookup below, so flames made here or authored as a child are both settled by
  // then.
  if (buildModel) BuildModel();
  if (!particleSystem) particleSystem = GetComponentInChildren<engine::ParticleSystem>(true);
  // A fire starts cold whatever its flames were authored with.
  if (particleSystem) particleSystem->Stop(true);
}

void Fire::Start() {
  // The first draw comes one interval after the level starts; counting from the largest
  // float would never let an interval pass.
  lastCheckTime = engine::Time::time();
}

void Fire::BuildModel() {
  engine::Transform* tr = transform();
  auto part = [&](const char* name, engine::Vector3 at, engine::Vector3 euler, engine::Vector3 scale,
                  const char* primitive, engine::Color color) {
    auto* go = engine::GameObject::Create(name, tr);
    go->transform()->set_localPosition(at);
    go->transform()->set_localEulerAngles(euler);
    go->transform()->set_localScale(scale);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->primitiveName = primitive;
    r->color = color;
  };
  // Ash bed, a ring of stones and two crossed logs.
  part("Ash", {0, 0.02f, 0}, {0, 0, 0}, {burnRadius * 1.8f, 0.04f, burnRadius * 1.8f}, "Cylinder",
       {0.22f, 0.2f, 0.19f, 1});
  for (int i = 0; i < 8; ++i) {
    // Steps of an eighth of a turn: stone 2 has an angle of about 1.57, which puts it at x 0, z
    // 0.9 with the default radius.
    float a = static_cast<float>(i) * 0.785398f;
    part("Stone", {std::cos(a) * burnRadius, 0.1f, std::sin(a) * burnRadius}, {0, 0, 0}, {0.3f, 0.2f, 0.3f},
         "Sphere", {0.5f, 0.5f, 0.52f, 1});
  }
  part("Log", {0, 0.15f, 0}, {0, 45, 90}, {0.2f, burnRadius * 0.8f, 0.2f}, "Cylinder", {0.4f, 0.25f, 0.12f, 1});
  part("Log", {0, 0.15f, 0}, {0, -45, 90}, {0.2f, burnRadius * 0.8f, 0.2f}, "Cylinder", {0.36f, 0.22f, 0.1f, 1});
  // Authored flames win, whether assigned or found among the children, even inactive ones.
  if (!particleSystem && !GetComponentInChildren<engine::ParticleSystem>(true)) {
    auto* go = engine::GameObject::Create("Flames", tr);
    go->transform()->set_localPosition({0, 0.2f, 0});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = true;
    ps->burstCount = 12;
    ps->rateOverTime = 40;
    ps->maxParticles = 128;
    ps->startLifetime = 0.8f;
    ps->startSpeed = 2.2f;
    ps->startSize = 0.55f;
    ps->endSizeScale = 0.2f;
    ps->spreadAngle = 18;
    // Negative gravity makes the flames rise.
    ps->gravityModifier = -0.2f;
    ps->startColor = {1.0f, 0.78f, 0.2f, 1};
    ps->endColor = {0.9f, 0.15f, 0.05f, 0};
    particleSystem = ps;
  }
}

void Fire::Update() {
  // Tested first, so a burning fire makes no more draws.
  if (IsBurning()) {
    BurnWhoStandsIn();
    return;
  }
  if (isExtinguished) return;
  float now = engine::Time::time();
  if (timeBetweenCheck > now - lastCheckTime) return;
  // Counted from this frame rather than from the due time, so a late frame pushes later draws
  // back. At the default chance of 0.3, a fire is still cold after three draws about 34% of the
  // time (0.7 cubed).
  lastCheckTime = now;
  if (engine::Random::value() < chanceToBurstIntoFlames) Ignite();
}

void Fire::Ignite() {
  // This turns IsBurning true, since it tests for a start time of zero or more.
  startTime = engine::Time::time();
  if (particleSystem) particleSystem->Play();
  if (SoundManager* s = SoundManager::Instance()) s->PlayFxSound(Other::FireBurst, this);
  BurnWhoStandsIn();
}

bool Fire::Covers(engine::Vector3 p) const {
  engine::Vector3 c = transform()->position();
  float dx = p.x - c.x, dz = p.z - c.z;
  // Squared distances avoid a root. With radius 0.9 the limit is 0.81: an offset of 0.6, 0.6 gives
  // 0.72 and burns, while 0.7, 0.7 gives 0.98 and does not. The height band keeps out anyone well
  // above or below the pit.
  return dx * dx + dz * dz <= burnRadius * burnRadius && p.y >= c.y - 0.5f && p.y <= c.y + 2.0f;
}

void Fire::BurnWhoStandsIn() {
  LevelManager* level = LevelManager::Instance;
  // Nobody burns while a level is loading; a missing GameManager counts as not loading.
  if (!level || (GameManager::Instance && GameManager::Instance->IsLevelLoading())) return;
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters))
    if (c->IsAlive() && c->CanDie() && Covers(c->transform()->position())) c->Die(nullptr);
}

void Fire::StopFire() {
  // startTime is kept, so this flag alone ends the burning. On a fire that never lit, it stops all
  // further draws.
  isExtinguished = true;
  isBeingExtinguished = false;
  if (particleSystem) particleSystem->Stop(false);
}

}  // namespace game
