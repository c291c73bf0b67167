#pragma once
// State shared by the backend's set-up (gl_backend.cpp) and its frame (gl_frame.cpp).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/gl_backend.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace engine {

constexpr int SHADOW_SIZE = 1024;


struct Plane {
  Vector3 n;
  float d;
};

// Frustum planes of a view-projection matrix (normals point inwards).
inline void FrustumPlanes(const Matrix4x4& m, Plane out[6]) {
  auto row = [&](int r) { return std::array<float, 4>{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  std::array<float, 4> p[6];
  for (int i = 0; i < 4; ++i) {
    p[0][i] = r3[i] + r0[i];
    p[1][i] = r3[i] - r0[i];
    p[2][i] = r3[i] + r1[i];
    p[3][i] = r3[i] - r1[i];
    p[4][i] = r3[i] + r2[i];
    p[5][i] = r3[i] - r2[i];
  }
  for (int i = 0; i < 6; ++i) {
    Vector3 n(p[i][0], p[i][1], p[i][2]);
    float len = n.magnitude();
    out[i] = {n / len, p[i][3] / len};
  }
}

inline bool Visible(const Plane planes[6], const Bounds& b) {
  for (int i = 0; i < 6; ++i) {
    const Plane& p = planes[i];
    float r = b.extents.x * std::fabs(p.n.x) + b.extents.y * std::fabs(p.n.y) + b.extents.z * std::fabs(p.n.z);
    if (Vector3::Dot(p.n, b.center) + p.d < -r) return false;
  }
  return true;
}

struct SceneUniforms {
  GLint model, viewProj, normalMat, lightVP, mode, color, mainTex, mainST, subColor, subTex, cutOff, cutBlend,
      lightDir, lightColor, ambSky, ambEq, ambGround, shadowMap, shadowOn, shadowStrength, shadowTexel, camPos,
      fogColor, fog, fogMode;
};

struct DrawItem {
  MeshRenderer* renderer;
  Mesh* mesh;
  Material* material;
  float distance;
  bool instanced = false;  ///< plain colour, no texture: drawn with others of its mesh in one call
  Color tint;              ///< the colour an instanced item draws with
};

/// Floats per instance: model matrix, normal matrix, tint.
constexpr int INSTANCE_FLOATS = 16 + 9 + 4;


struct GlBackend::Impl {
  uint64_t contextId = 0;
  bool offscreen = false;
  GLuint fbo = 0, colorRb = 0, depthRb = 0;
  int fboW = 0, fboH = 0;
  GLuint sceneProg = 0, depthProg = 0, skyProg = 0, batchProg = 0, overlayProg = 0;
  SceneUniforms su{};
  GLint depthMVP = -1, depthInstanced = -1, sceneInstanced = -1;
  GLuint instanceVbo = 0;
  std::vector<float> instances;
  std::vector<DrawItem> casters;
  GLint skyInv = -1, skyTop = -1, skyHorizon = -1, skyBottom = -1, skyExp = -1, skySun = -1, skySunColor = -1;
  GLint batchVP = -1, batchTex = -1, batchCam = -1, batchFogColor = -1, batchFog = -1, batchFogMode = -1;
  GLint overlayScreen = -1, overlayTex = -1, overlaySolid = -1;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  GLuint batchVao = 0, batchVbo = 0;
  size_t batchCapacity = 0;  ///< floats
  GLuint overlayVao = 0, overlayVbo = 0;
  size_t overlayCapacity = 0;
  std::vector<float> batch, overlay;
  std::vector<DrawItem> opaque, transparent;
  std::vector<DrawItem> revealed;  ///< opaque items on RenderSettings::revealLayers, drawn after the rest
  std::vector<SpriteRenderer*> sprites;
  std::vector<OverlayRect> rects;
  std::vector<std::string> fontOrder;  ///< fonts of one overlay layer, kept to reuse its memory
  std::vector<Camera*> cameras;
  TextLayoutResult layout;
  Matrix4x4 lightVP;
  bool shadowReady = false;
  int draws = 0;

  void BindMesh(Mesh& m);
  void BindTexture(Texture2D* t, int unit);
  void EnsureTarget(int w, int h);
  void ShadowPass(const Camera& cam, const Light* light);
  void DrawSky(const Camera& cam, const Matrix4x4& vp, const Light* light);
  void SetFrameUniforms(const Camera& cam, const Matrix4x4& vp, const Light* light);
  void DrawItemNow(const DrawItem& it);
  /// Sorts opaque items for instancing and depth, then draws them.
  void DrawOpaque(std::vector<DrawItem>& items);
  /// The hidden parts of `revealed` as a silhouette with an outline, then the items themselves.
  void DrawRevealed();
  /// Draws items [first, last) that share a mesh and mode in one instanced call.
  void DrawInstanced(const DrawItem* first, const DrawItem* last, bool depthOnly);
  static void PushInstance(std::vector<float>& out, Transform* t, Color tint);
  void FlushBatch(Texture2D* tex);
  void DrawBillboards(const Camera& cam, const Matrix4x4& vp);
  void DrawOverlay(const std::vector<RenderSystem::TextCommand>& text, int w, int h);
  void UploadStream(GLuint vbo, size_t& capacity, const std::vector<float>& data);
};

}  // namespace engine
