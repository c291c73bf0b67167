#pragma once
// Materials: a shader by name plus named colour, float and texture properties.
//
// Shaders: "Standard" (lit: _Color x _MainTex/_BaseMap), "Unlit" (_Color x _MainTex),
// "Transparent" (alpha blended, unlit, no depth write: view cones), "CutOff" (lit; below the
// world height _CutOffHeight it shows _SubTex tinted by _SubColor, above it _MainTex tinted by
// _Color), "Sky" (_TopColor, _HorizonColor, _BottomColor, _Exponent; for RenderSettings::skybox).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class ShaderKind { Standard, Unlit, Transparent, CutOff, Sky };

/// The kind for a shader name; unknown names give Standard and `known` = false.
ShaderKind ShaderKindFromName(std::string_view name, bool* known = nullptr);
const char* ShaderKindName(ShaderKind k);

/// Named values shared by materials and property blocks.
class PropertySet {
 public:
  void SetColor(std::string_view name, Color c);
  void SetFloat(std::string_view name, float f);
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> t);
  void SetVector(std::string_view name, Vector2 v);
  const Color* FindColor(std::string_view name) const;
  const float* FindFloat(std::string_view name) const;
  const std::shared_ptr<Texture2D>* FindTexture(std::string_view name) const;
  const Vector2* FindVector(std::string_view name) const;
  bool empty() const { return colors_.empty() && floats_.empty() && textures_.empty() && vectors_.empty(); }
  void Clear();

 private:
  template <class T>
  struct Entry {
    std::string name;
    T value;
  };
  std::vector<Entry<Color>> colors_;
  std::vector<Entry<float>> floats_;
  std::vector<Entry<std::shared_ptr<Texture2D>>> textures_;
  std::vector<Entry<Vector2>> vectors_;  ///< texture offsets ("<tex>_ST_Offset") and scales
};

class Material {
 public:
  /// An unknown shader name is reported and drawn as Standard.
  explicit Material(std::string_view shaderName = "Standard");
  /// A copy (renderer.material makes one per renderer).
  std::shared_ptr<Material> Clone() const;
  static std::shared_ptr<Material> Create(std::string_view shaderName, Color color);
  /// A Sky material from three colours.
  static std::shared_ptr<Material> CreateSky(Color top, Color horizon, Color bottom);

  std::string name;  ///< for messages
  const std::string& shaderName() const { return shaderName_; }
  void SetShader(std::string_view shaderName);
  ShaderKind shader() const { return kind_; }
  /// Draw order: < 2500 opaque, >= 3000 transparent (back to front). Default from the shader.
  int renderQueue = 2000;

  Color color() const { return GetColor("_Color"); }
  void set_color(Color c) { SetColor("_Color", c); }
  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(std::shared_ptr<Texture2D> t) { SetTexture("_MainTex", std::move(t)); }

  void SetColor(std::string_view n, Color c) { props_.SetColor(n, c); }
  /// A colour that was never set reads clear ("_Color" starts white).
  Color GetColor(std::string_view n) const;
  void SetFloat(std::string_view n, float f) { props_.SetFloat(n, f); }
  float GetFloat(std::string_view n) const;
  /// "_BaseMap" and "_MainTex" name the same texture.
  void SetTexture(std::string_view n, std::shared_ptr<Texture2D> t);
  std::shared_ptr<Texture2D> GetTexture(std::string_view n) const;
  void SetTextureOffset(std::string_view n, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view n) const;
  void SetTextureScale(std::string_view n, Vector2 scale);
  Vector2 GetTextureScale(std::string_view n) const;
  bool HasProperty(std::string_view n) const;
  const PropertySet& properties() const { return props_; }

 private:
  std::string shaderName_;
  ShaderKind kind_ = ShaderKind::Standard;
  PropertySet props_;
};

/// Per-renderer overrides of material properties, without copying the material.
class MaterialPropertyBlock {
 public:
  void SetColor(std::string_view n, Color c) { props_.SetColor(n, c); }
  void SetFloat(std::string_view n, float f) { props_.SetFloat(n, f); }
  void SetTexture(std::string_view n, std::shared_ptr<Texture2D> t) { props_.SetTexture(n, std::move(t)); }
  Color GetColor(std::string_view n) const;
  float GetFloat(std::string_view n) const;
  bool isEmpty() const { return props_.empty(); }
  void Clear() { props_.Clear(); }
  const PropertySet& properties() const { return props_; }

 private:
  PropertySet props_;
};

}  // namespace engine
