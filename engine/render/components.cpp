/*
 * Backs the render components and the global render settings with the mesh, sprite, light, camera
 * and particle code. Components enter a registry list in OnEnable and leave it in OnDisable, and
 * Camera::main picks from the camera list. Mesh renderers build their primitive and material when
 * first asked, so their const getters may create resources. Camera conversions meet in viewport
 * space: a screen point becomes a viewport point before it becomes a world point or a ray. A
 * particle system owns a dense pool whose first count_ entries are alive; Play and Simulate fill
 * it through Emit, and Simulate moves, ages and removes them.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"

namespace engine {

RenderRegistry& RenderRegistry::Get() {
  static RenderRegistry r;
  return r;
}

void RenderSettings::Reset() {
  skybox = nullptr;
  fog = true;
  fogMode = FogMode::Linear;
  fogColor = {0.78f, 0.86f, 0.95f, 1};
  fogStartDistance = 25;
  fogEndDistance = 90;
  fogDensity = 0.015f;
  ambientSkyColor = {0.46f, 0.52f, 0.62f, 1};
  ambientEquatorColor = {0.40f, 0.40f, 0.42f, 1};
  ambientGroundColor = {0.28f, 0.25f, 0.22f, 1};
  ambientIntensity = 1.0f;
  shadows = true;
  shadowDistance = 45;
  shadowStrength = 0.65f;
  revealLayers = 0;
  revealColor = {1, 0.35f, 0.2f, 0.6f};
  revealOutlineColor = {1, 0.95f, 0.3f, 1};
  revealOutlineWidth = 0.03f;
}

RenderSettingsAsset RenderSettingsAsset::Capture() {
  using S = RenderSettings;
  RenderSettingsAsset a;
  a.name = "captured";
  a.fog = S::fog;
  a.fogMode = S::fogMode;
  a.fogColor = S::fogColor;
  a.fogStartDistance = S::fogStartDistance;
  a.fogEndDistance = S::fogEndDistance;
  a.fogDensity = S::fogDensity;
  a.ambientSkyColor = S::ambientSkyColor;
  a.ambientEquatorColor = S::ambientEquatorColor;
  a.ambientGroundColor = S::ambientGroundColor;
  a.ambientIntensity = S::ambientIntensity;
  a.shadows = S::shadows;
  a.shadowDistance = S::shadowDistance;
  a.shadowStrength = S::shadowStrength;
  // Unpacks the layer mask into indices, the form Apply reads back: a mask of binary 1010 gives
  // {1, 3}.
  for (int l = 0; l < 32; ++l)
    if (S::revealLayers & (1u << l)) a.revealLayers.push_back(l);
  a.revealColor = S::revealColor;
  a.revealOutlineColor = S::revealOutlineColor;
  a.revealOutlineWidth = S::revealOutlineWidth;
  a.skybox = S::skybox;
  return a;
}

void RenderSettingsAsset::Apply() const {
  using S = RenderSettings;
  S::fog = fog;
  S::fogMode = fogMode;
  S::fogColor = fogColor;
  S::fogStartDistance = std::max(0.0f, fogStartDistance);
  // Measured from the start already clamped above, so the fog range keeps some width: start 30 and
  // end 10 give an end of 30.01.
  S::fogEndDistance = std::max(S::fogStartDistance + 0.01f, fogEndDistance);
  S::fogDensity = std::max(0.0f, fogDensity);
  S::ambientSkyColor = ambientSkyColor;
  S::ambientEquatorColor = ambientEquatorColor;
  S::ambientGroundColor = ambientGroundColor;
  S::ambientIntensity = std::max(0.0f, ambientIntensity);
  S::shadows = shadows;
  S::shadowDistance = std::max(0.01f, shadowDistance);
  S::shadowStrength = Mathf::Clamp01(shadowStrength);
  S::revealLayers = 0;
  // The mask holds 32 layers; an index outside 0..31 is dropped, as shifting by it would be
  // undefined. A duplicate just sets the same bit again.
  for (int l : revealLayers)
    if (l >= 0 && l < 32) S::revealLayers |= 1u << l;
  S::revealColor = revealColor;
  S::revealOutlineColor = revealOutlineColor;
  S::revealOutlineWidth = std::max(0.0f, revealOutlineWidth);
  // replaceSky wins over skybox; with neither, the current sky stays.
  if (replaceSky)
    S::skybox = Material::CreateSky(skyTopColor, skyHorizonColor, skyBottomColor);
  else if (skybox)
    S::skybox = skybox;
}

// ---- Bounds of a local box under a transform ----
namespace {
// Takes each half-axis of the box through the transform and sums the absolute parts per world
// axis, which gives the smallest axis-aligned box around the turned one. Half extents (1, 2, 3)
// turned 90 degrees about y become (3, 2, 1).
Bounds TransformBounds(const Transform* t, const Bounds& local) {
  Vector3 c = t->TransformPoint(local.center);
  Vector3 ax = t->TransformVector({local.extents.x, 0, 0});
  Vector3 ay = t->TransformVector({0, local.extents.y, 0});
  Vector3 az = t->TransformVector({0, 0, local.extents.z});
  Bounds b;
  b.center = c;
  b.extents = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
               std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
  return b;
}
}  // namespace

// ---- MeshRenderer ----
void MeshRenderer::ResolveSettings() const {
  if (!primitiveName.empty() && resolvedPrimitive_ != primitiveName) {
    resolvedPrimitive_ = primitiveName;
    primitive_ = Mesh::Primitive(primitiveName);
  }
  if (materials_.empty()) {
    auto m = Material::Create(shaderName, color);
    m->name = gameObject_ ? gameObject_->name : "Material";
    materials_.push_back(std::move(m));
  }
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::sharedMaterials() const {
  ResolveSettings();
  return materials_;
}
void MeshRenderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  // The new materials may be shared with others, so the next material() call must clone again
  // before handing one out for editing.
  ownsInstance_ = false;
}
std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
  ResolveSettings();
  return materials_.empty() ? nullptr : materials_.front();
}
void MeshRenderer::set_sharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty())
    materials_.push_back(std::move(m));
  else
    materials_[0] = std::move(m);
  ownsInstance_ = false;
}
std::shared_ptr<Material> MeshRenderer::material() {
  ResolveSettings();
  // Clones on first access, so a caller can change the result without altering other renderers
  // that share the material; later calls return the same clone. ResolveSettings has made sure slot
  // 0 exists, though it may hold null.
  if (!ownsInstance_ && materials_[0]) {
    materials_[0] = materials_[0]->Clone();
    ownsInstance_ = true;
  }
  return materials_[0];
}

Mesh* MeshRenderer::drawnMesh() const {
  if (auto* f = GetComponent<MeshFilter>(); f && f->mesh) return f->mesh.get();
  ResolveSettings();
  return primitive_.get();
}

Bounds MeshRenderer::bounds() const {
  Mesh* m = drawnMesh();
  if (!m) return Bounds(transform()->position(), Vector3::zero());
  return TransformBounds(transform(), m->bounds);
}

void MeshRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::Get().meshRenderers, this); }
void MeshRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::Get().meshRenderers, this); }

// ---- SpriteRenderer ----
Bounds SpriteRenderer::bounds() const {
  Vector3 s = transform()->lossyScale();
  // Half the scaled diagonal, so the box holds a billboard whichever way it turns. Size (3, 4) at
  // scale 1 gives r = 2.5 and a box 5 wide and high.
  float r = 0.5f * std::sqrt(size.x * size.x * s.x * s.x + size.y * size.y * s.y * s.y);
  return Bounds(transform()->position(), Vector3(2 * r, 2 * r, billboard ? 2 * r : 0.01f));
}
void SpriteRenderer::OnEnable() { RenderRegistry::Add(RenderRegistry::Get().sprites, this); }
void SpriteRenderer::OnDisable() { RenderRegistry::Remove(RenderRegistry::Get().sprites, this); }

// ---- Light ----
Vector3 Light::direction() const { return transform()->forward(); }
void Light::OnEnable() { RenderRegistry::Add(RenderRegistry::Get().lights, this); }
void Light::OnDisable() { RenderRegistry::Remove(RenderRegistry::Get().lights, this); }

// ---- Camera ----
void Camera::OnEnable() { RenderRegistry::Add(RenderRegistry::Get().cameras, this); }
void Camera::OnDisable() { RenderRegistry::Remove(RenderRegistry::Get().cameras, this); }

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : RenderRegistry::Get().cameras) {
    if (c->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}
const std::vector<Camera*>& Camera::allCameras() { return RenderRegistry::Get().cameras; }

int Camera::pixelWidth() const {
  auto* rs = RenderSystem::Find();
  return rs ? rs->width() : 1280;
}
int Camera::pixelHeight() const {
  auto* rs = RenderSystem::Find();
  return rs ? rs->height() : 720;
}
float Camera::aspect() const {
  // The ratio of the part drawn into: the left half of 1280 x 720 gives 640 / 720 = 0.89. A part
  // under one pixel wide or high falls back to the whole target's ratio.
  float w = pixelWidth() * std::clamp(rect.w, 0.0f, 1.0f), h = pixelHeight() * std::clamp(rect.h, 0.0f, 1.0f);
  return h >= 1 && w >= 1 ? w / h : static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 p = Quaternion::Inverse(transform()->rotation()) * (world - transform()->position());
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    return {0.5f + 0.5f * p.x / w, 0.5f + 0.5f * p.y / h, p.z};
  }
  // Half the view height at 1 m: 0.577 for 60 degrees, so a point at z = 10 reaches the top edge
  // at y = 5.77.
  float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  // Points behind the camera keep their mirrored projection, as the engine reports them.
  float z = std::fabs(p.z) < 1e-6f ? 1e-6f : p.z;
  return {0.5f + 0.5f * p.x / (z * t * aspect()), 0.5f + 0.5f * p.y / (z * t), p.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  Vector3 local;
  if (orthographic) {
    local = {(2 * v.x - 1) * orthographicSize * aspect(), (2 * v.y - 1) * orthographicSize, v.z};
  } else {
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // The view widens with depth, so v.z scales x and y; at v.z = 0 every viewport point lands on
    // the camera itself.
    local = {(2 * v.x - 1) * v.z * t * aspect(), (2 * v.y - 1) * v.z * t, v.z};
  }
  return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }
Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}
Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
  // Two points at the same viewport place, 1 m apart in depth, give the direction for both
  // projections: fanning out in perspective, parallel when orthographic. The ray starts on the
  // near plane, not at the camera.
  Vector3 a = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  Vector3 b = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1});
  return {a, (b - a).normalized()};
}
Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Matrix4x4 Camera::worldToCameraMatrix() const {
  return Matrix4x4::View(transform()->position(), transform()->rotation());
}
Matrix4x4 Camera::projectionMatrix() const {
  // Clamped so that equal or reversed clip planes still leave a depth range to divide by: near 1
  // and far 0 become 1 and 1.001.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    float h = std::max(orthographicSize, 1e-4f), w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, n, f);
  }
  return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1.0f, 179.0f), aspect(), n, f);
}

// ---- ParticleSystem ----
float ParticleSystem::NextFloat() {
  // A xorshift step; a state of zero would stay zero for good, which Awake rules out. The low 24
  // bits divided by 2^24 give 0 up to but not including 1.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return (rng_ & 0xffffff) / float(0x1000000);
}

void ParticleSystem::Reserve() {
  int cap = std::clamp(maxParticles, 1, 100000);
  // A smaller cap drops the particles past it, so count_ stays within the storage.
  if (static_cast<int>(particles_.size()) != cap) {
    particles_.resize(cap);
    count_ = std::min(count_, cap);
  }
  scratch.reserve(static_cast<size_t>(cap) * 6 * 9);
}

void ParticleSystem::Awake() {
  // Multiplying by an odd number keeps different ids different, so systems with the same starting
  // state get different random sequences.
  rng_ ^= static_cast<uint32_t>(GetInstanceID()) * 2654435761u;
  if (!rng_) rng_ = 1;
  Reserve();
}
void ParticleSystem::Start() {
  // started_ keeps a Play made before Start from being restarted, which would emit a second burst.
  if (playOnAwake && !started_) Play();
}
void ParticleSystem::Update() { Simulate(Time::deltaTime()); }
void ParticleSystem::OnEnable() { RenderRegistry::Add(RenderRegistry::Get().particles, this); }
void ParticleSystem::OnDisable() { RenderRegistry::Remove(RenderRegistry::Get().particles, this); }

void ParticleSystem::Play() {
  started_ = true;
  Reserve();
  playing_ = true;
  time_ = 0;
  emitDebt_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  // Without clear, Simulate still moves and ages the living particles until they run out.
  playing_ = false;
  if (clear) Clear();
}
void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::Emit(int n) {
  Reserve();
  Vector3 origin = transform()->position();
  Quaternion rot = transform()->rotation();
  float spread = Mathf::Clamp(spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
  // Stops when the pool is full; the rest of n is dropped, not owed to a later step.
  for (int i = 0; i < n && count_ < static_cast<int>(particles_.size()); ++i) {
    // A direction in the cone around up: cos(theta) uniform between cos(spread) and 1.
    float cosT = 1 - NextFloat() * (1 - std::cos(spread));
    float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    float phi = NextFloat() * 2 * Mathf::PI;
    Vector3 dir = rot * Vector3(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
    Particle& p = particles_[count_++];
    p.position = origin;
    p.velocity = dir * (startSpeed * (0.7f + 0.6f * NextFloat()));
    p.age = 0;
    // The floor keeps ColorOf and SizeOf from dividing by zero.
    p.lifetime = std::max(0.01f, startLifetime * (0.8f + 0.4f * NextFloat()));
    p.size = startSize * (0.8f + 0.4f * NextFloat());
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  if (playing_) {
    time_ += dt;
    if (loop) {
      // Whole particles are emitted and the fraction is carried over: at 10 per second and steps
      // of 0.04 s the debt runs 0.4, 0.8, 1.2, so the third step emits one and keeps 0.2.
      emitDebt_ += rateOverTime * dt;
      int n = static_cast<int>(emitDebt_);
      emitDebt_ -= n;
      Emit(n);
    } else if (time_ >= duration) {
      // Without loop, nothing more is emitted here after Play's burst; duration just ends the
      // playing state.
      playing_ = false;
    }
  }
  Vector3 g(0, -9.81f * gravityModifier, 0);
  // i advances only for a survivor: after a removal the slot holds the former last particle, which
  // still needs its step.
  for (int i = 0; i < count_;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_[--count_];  // swap-remove keeps storage dense
      continue;
    }
    // Velocity goes first, so this step's position already uses the new speed; swapping the two
    // lines would change the paths.
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
}

Color ParticleSystem::ColorOf(const Particle& p) const { return Color::Lerp(startColor, endColor, p.age / p.lifetime); }
float ParticleSystem::SizeOf(const Particle& p) const {
  return p.size * Mathf::LerpUnclamped(1.0f, endSizeScale, Mathf::Clamp01(p.age / p.lifetime));
}

Bounds ParticleSystem::bounds() const {
  Bounds b(transform()->position(), Vector3::zero());
  for (int i = 0; i < count_; ++i) b.Encapsulate(particles_[i].position);
  b.Expand(startSize);
  return b;
}

}  // namespace engine
