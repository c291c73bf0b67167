/*
 * Stores a material's shader choice and its named values, and answers lookups with fixed defaults
 * when a name is missing. Material and MaterialPropertyBlock both hold a PropertySet, which keeps
 * one small list per value type and searches it linearly through Put and Find. Texture names pass
 * through TexName on both writing and reading, so the two spellings meet in one entry. Scale and
 * offset are stored as vectors under names derived from the texture's.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"

namespace engine {
namespace {

// Overwrites an existing entry in place, so a name occurs at most once per list and Find can stop
// at its first match.
template <class V, class T>
void Put(V& list, std::string_view n, T value) {
  for (auto& e : list)
    if (e.name == n) {
      e.value = std::move(value);
      return;
    }
  list.push_back({std::string(n), std::move(value)});
}

// The result points into the vector, so a later Put that grows the list, or a Clear, can leave it
// dangling; callers here copy the value at once. The decltype is never evaluated, so an empty list
// is fine.
template <class V>
auto Find(const V& list, std::string_view n) -> decltype(&list.front().value) {
  for (auto& e : list)
    if (e.name == n) return &e.value;
  return nullptr;
}

// The returned view may refer to the caller's characters, so it must be used before they go away.
std::string_view TexName(std::string_view n) { return n == "_BaseMap" ? std::string_view("_MainTex") : n; }

}  // namespace

// Matching is exact and case-sensitive. The caller may pass null for known when it doesn't care
// about the fallback.
ShaderKind ShaderKindFromName(std::string_view n, bool* known) {
  if (known) *known = true;
  if (n == "Standard" || n == "Lit") return ShaderKind::Standard;
  if (n == "Unlit") return ShaderKind::Unlit;
  if (n == "Transparent") return ShaderKind::Transparent;
  if (n == "CutOff") return ShaderKind::CutOff;
  if (n == "Sky") return ShaderKind::Sky;
  if (known) *known = false;
  return ShaderKind::Standard;
}

const char* ShaderKindName(ShaderKind k) {
  switch (k) {
    case ShaderKind::Standard: return "Standard";
    case ShaderKind::Unlit: return "Unlit";
    case ShaderKind::Transparent: return "Transparent";
    case ShaderKind::CutOff: return "CutOff";
    case ShaderKind::Sky: return "Sky";
  }
  return "Standard";
}

void PropertySet::SetColor(std::string_view n, Color c) { Put(colors_, n, c); }
void PropertySet::SetFloat(std::string_view n, float f) { Put(floats_, n, f); }
void PropertySet::SetTexture(std::string_view n, std::shared_ptr<Texture2D> t) { Put(textures_, TexName(n), std::move(t)); }
void PropertySet::SetVector(std::string_view n, Vector2 v) { Put(vectors_, n, v); }
const Color* PropertySet::FindColor(std::string_view n) const { return Find(colors_, n); }
const float* PropertySet::FindFloat(std::string_view n) const { return Find(floats_, n); }
// A texture stored as null still yields a non-null pointer here, which tells "set to nothing" from
// "never set".
const std::shared_ptr<Texture2D>* PropertySet::FindTexture(std::string_view n) const { return Find(textures_, TexName(n)); }
const Vector2* PropertySet::FindVector(std::string_view n) const { return Find(vectors_, n); }
void PropertySet::Clear() {
  colors_.clear();
  floats_.clear();
  textures_.clear();
  vectors_.clear();
}

// White is stored up front because a missing colour reads as clear, which would make color()
// transparent black.
Material::Material(std::string_view shaderName) {
  SetShader(shaderName);
  props_.SetColor("_Color", Color::white());
}

void Material::SetShader(std::string_view n) {
  bool known = true;
  kind_ = ShaderKindFromName(n, &known);
  if (!known) Log::Error("Material: unknown shader \"" + std::string(n) + "\"; drawing it as Standard");
  // Stores the canonical name, so "Lit" reads back as "Standard" and an unknown name isn't
  // reported again by Clone.
  shaderName_ = ShaderKindName(kind_);
  // Replaces any custom queue, so set renderQueue after the shader. Properties survive a shader
  // change.
  renderQueue = kind_ == ShaderKind::Transparent ? 3000 : (kind_ == ShaderKind::Sky ? 1000 : 2000);
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(shaderName_);
  m->name = name + " (Instance)";
  // Must follow construction, since the constructor's SetShader resets the queue to the shader's
  // default.
  m->renderQueue = renderQueue;
  // Copies the lists, but textures are shared pointers, so both materials refer to the same
  // texture objects.
  m->props_ = props_;
  return m;
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName, Color color) {
  auto m = std::make_shared<Material>(shaderName);
  m->set_color(color);
  return m;
}

std::shared_ptr<Material> Material::CreateSky(Color top, Color horizon, Color bottom) {
  auto m = std::make_shared<Material>("Sky");
  m->name = "Sky";
  m->SetColor("_TopColor", top);
  m->SetColor("_HorizonColor", horizon);
  m->SetColor("_BottomColor", bottom);
  m->SetFloat("_Exponent", 1.0f);
  return m;
}

Color Material::GetColor(std::string_view n) const {
  if (auto* c = props_.FindColor(n)) return *c;
  return Color::clear();
}

float Material::GetFloat(std::string_view n) const {
  if (auto* f = props_.FindFloat(n)) return *f;
  return 0.0f;
}

void Material::SetTexture(std::string_view n, std::shared_ptr<Texture2D> t) { props_.SetTexture(n, std::move(t)); }

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view n) const {
  if (auto* t = props_.FindTexture(n)) return *t;
  return nullptr;
}

void Material::SetTextureOffset(std::string_view n, Vector2 o) {
  // Resolving the alias first makes "_BaseMap" and "_MainTex" share the key "_MainTex_Offset".
  props_.SetVector(std::string(TexName(n)) + "_Offset", o);
}
Vector2 Material::GetTextureOffset(std::string_view n) const {
  auto* v = props_.FindVector(std::string(TexName(n)) + "_Offset");
  return v ? *v : Vector2::zero();
}
void Material::SetTextureScale(std::string_view n, Vector2 s) { props_.SetVector(std::string(TexName(n)) + "_Scale", s); }
Vector2 Material::GetTextureScale(std::string_view n) const {
  auto* v = props_.FindVector(std::string(TexName(n)) + "_Scale");
  return v ? *v : Vector2::one();
}

bool Material::HasProperty(std::string_view n) const {
  // Vectors aren't consulted, so a texture with just an offset or scale set doesn't count. A
  // stored null texture does.
  return props_.FindColor(n) || props_.FindFloat(n) || props_.FindTexture(n);
}

Color MaterialPropertyBlock::GetColor(std::string_view n) const {
  auto* c = props_.FindColor(n);
  return c ? *c : Color::clear();
}
float MaterialPropertyBlock::GetFloat(std::string_view n) const {
  auto* f = props_.FindFloat(n);
  return f ? *f : 0.0f;
}

}  // namespace engine
