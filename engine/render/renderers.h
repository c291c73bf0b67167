#pragma once
// Components that put things on screen: meshes, sprites, the directional light.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

/// Holds the mesh a MeshRenderer draws.
class MeshFilter : public Component {
 public:
  std::shared_ptr<Mesh> mesh;  ///< shared; null draws nothing
  std::shared_ptr<Mesh> sharedMesh() const { return mesh; }
  void set_sharedMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
  const char* TypeName() const override { return "MeshFilter"; }
};

/// Base of everything drawn: on/off and a world bounding box.
class Renderer : public Behaviour {
 public:
  /// World-space box of what is drawn.
  virtual Bounds bounds() const = 0;
  bool castShadows = true;  ///< drawn into the shadow map
  /// Left out of every camera's view but still drawn into the shadow map (a figure the camera
  /// is too close to keeps its shadow).
  bool shadowsOnly = false;
  bool isVisible = false;   ///< inside a camera's view at the last render
};

class MeshRenderer : public Renderer {
 public:
  // Plain settings for content: a primitive name gives the renderer its own mesh when the object
  // has no MeshFilter; colour and shader make its material when none was set.
  std::string primitiveName;          ///< "Cube", "Sphere", ... or empty
  Color color = Color::white();       ///< the made material's _Color
  std::string shaderName = "Standard";  ///< the made material's shader

  template <class V>
  void Fields(V& v) {
    v("primitive", primitiveName);
    v("color", color);
    v("shader", shaderName);
    v("castShadows", castShadows);
  }

  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const;
  void set_sharedMaterials(std::vector<std::shared_ptr<Material>> m);
  std::shared_ptr<Material> sharedMaterial() const;
  void set_sharedMaterial(std::shared_ptr<Material> m);
  /// This renderer's own copy of its first material (made on first use; later shared changes don't reach it).
  std::shared_ptr<Material> material();
  void set_material(std::shared_ptr<Material> m) { set_sharedMaterial(std::move(m)); }

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

  /// The mesh drawn: the MeshFilter's, else the primitive named by the settings.
  Mesh* drawnMesh() const;
  Bounds bounds() const override;
  const char* TypeName() const override { return "MeshRenderer"; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ResolveSettings() const;
  mutable std::vector<std::shared_ptr<Material>> materials_;
  mutable std::shared_ptr<Mesh> primitive_;
  mutable std::string resolvedPrimitive_;
  bool ownsInstance_ = false;
  MaterialPropertyBlock block_;
};

/// A textured quad in the world; faces the camera when `billboard`, else lies in its local xy plane.
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Texture2D> sprite;  ///< null draws a solid quad
  Color color = Color::white();       ///< tint, alpha blends
  Vector2 size{1, 1};                 ///< metres before the transform's scale [Limit: > 0]
  bool billboard = true;              ///< turns to face the camera
  bool flipX = false;
  int sortingOrder = 0;               ///< later orders draw on top among sprites

  template <class V>
  void Fields(V& v) {
    v("color", color);
    v("size", size);
    v("billboard", billboard);
    v("flipX", flipX);
    v("sortingOrder", sortingOrder);
  }
  Bounds bounds() const override;
  const char* TypeName() const override { return "SpriteRenderer"; }
  void OnEnable() override;
  void OnDisable() override;
};

enum class LightType { Directional, Point };

/// The scene's sun: shines along its transform's forward.
class Light : public Behaviour {
 public:
  LightType type = LightType::Directional;
  Color color{1.0f, 0.96f, 0.88f, 1};  ///< light colour
  float intensity = 1.0f;             ///< [Limit: >= 0]
  bool shadows = true;                ///< casts shadows when the scene has them on

  Vector3 direction() const;  ///< the way the light travels (transform forward)
  template <class V>
  void Fields(V& v) {
    v("color", color);
    v("intensity", intensity);
    v("shadows", shadows);
  }
  const char* TypeName() const override { return "Light"; }
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
