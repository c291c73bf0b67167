// One frame: shadow map, sky, opaque meshes, transparent meshes, sprites and particles, overlay.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <limits>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/gl_backend_impl.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderers.h"

namespace engine {
namespace {

// Picks the first directional light in registry order; further ones light nothing here. Null means
// no such light, and the passes that take it then fall back to fixed values or skip shadows.
const Light* MainLight() {
  for (Light* l : RenderRegistry::Get().lights)
    if (l->type == LightType::Directional) return l;
  return nullptr;
}

// Sets a vec3 uniform, so the alpha of the colour is dropped; values that need alpha go through
// glUniform4f.
void Uniform(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }
void Uniform(GLint loc, Vector3 v) { glUniform3f(loc, v.x, v.y, v.z); }

// Looks in the renderer's property block first and the shared material second, so one object can
// override a value without touching the material. Null when neither has the name; callers then use
// white.
const Color* PropColor(const MaterialPropertyBlock& b, const Material& m, const char* n) {
  if (auto* c = b.properties().FindColor(n)) return c;
  return m.properties().FindColor(n);
}
// A block entry wins even when the texture it holds is null: the search stops there and returns
// null, without falling back to the material's texture.
Texture2D* PropTexture(const MaterialPropertyBlock& b, const Material& m, const char* n) {
  if (auto* t = b.properties().FindTexture(n)) return t->get();
  if (auto* t = m.properties().FindTexture(n)) return t->get();
  return nullptr;
}
// Same order as PropColor, block before material, but with a caller's default in place of null.
float PropFloat(const MaterialPropertyBlock& b, const Material& m, const char* n, float fallback) {
  if (auto* f = b.properties().FindFloat(n)) return *f;
  if (auto* f = m.properties().FindFloat(n)) return *f;
  return fallback;
}

}  // namespace

// Renders depth from the light and leaves lightVP and shadowReady for SetFrameUniforms, so it must
// run first. An early return leaves shadowReady false, which turns shadows off in the scene shader
// whatever lightVP still holds. On the full path the shadow framebuffer and its viewport stay
// bound, and face culling stays off; the caller must set them again.
void GlBackend::Impl::ShadowPass(const Camera& cam, const Light* light) {
  shadowReady = false;
  if (!light || !light->shadows || !RenderSettings::shadows) return;
  // A box round the part of the view nearest the camera, aligned with the light.
  float dist = std::max(5.0f, std::min(RenderSettings::shadowDistance, cam.farClipPlane));
  Vector3 camPos = cam.transform()->position(), fwd = cam.transform()->forward();
  Vector3 centre = camPos + fwd * (dist * 0.45f);
  // With a shadow distance of 50 and a farther clip plane, the centre lies 22.5 ahead and the
  // radius is 30, so the covered sphere runs from 7.5 behind the camera to 52.5 ahead of it.
  float radius = dist * 0.6f;
  // Snap the centre to shadow texels so the edges do not crawl while the camera moves.
  Vector3 dir = light->direction().normalized();
  // LookRotation needs an up vector that is not parallel to the direction. For a light pointing
  // almost straight up or down, world up would be, so forward takes its place.
  Quaternion rot = Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
  // The eye sits 2.5 radii back from the centre and the far plane lies at 5 radii, which puts the
  // centre halfway into the depth range. With radius 30 the eye is 75 back and depth runs from 0.1
  // to 150, so casters between the light and the viewed area still land in the map.
  Matrix4x4 view = Matrix4x4::View(centre - dir * (radius * 2.5f), rot);
  float texel = 2 * radius / SHADOW_SIZE;
  Vector3 lc = view.MultiplyPoint3x4(centre);
  Vector3 snapped(std::floor(lc.x / texel) * texel, std::floor(lc.y / texel) * texel, lc.z);
  Matrix4x4 proj = Matrix4x4::Ortho(snapped.x - radius, snapped.x + radius, snapped.y - radius, snapped.y + radius,
                                    0.1f, radius * 5.0f);
  lightVP = proj * view;
  // Planes of the light's box, not the camera's: an object out of view can still throw a shadow
  // into it.
  Plane planes[6];
  FrustumPlanes(lightVP, planes);

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, SHADOW_SIZE, SHADOW_SIZE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProg);
  glUniform1i(depthInstanced, 0);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, more on steep slopes, so lit surfaces do
  // not shadow themselves through rounding.
  glPolygonOffset(1.5f, 2.0f);
  glDisable(GL_CULL_FACE);  // thin walls and planes cast from both sides
  casters.clear();
  for (MeshRenderer* r : RenderRegistry::Get().meshRenderers) {
    if (!r->castShadows) continue;
    Mesh* m = r->drawnMesh();
    if (!m || m->triangleCount() == 0) continue;
    auto mat = r->sharedMaterial();
    // A renderer without a material still casts. Its DrawItem then carries a null material, which
    // is allowed because the depth-only path of DrawInstanced never reads it.
    if (mat && (mat->shader() == ShaderKind::Transparent || mat->shader() == ShaderKind::Sky)) continue;
    if (!Visible(planes, r->bounds())) continue;
    // Shadows use the coarse twin whenever the mesh has one, regardless of distance. Distance and
    // tint are fillers here, since only depth is written.
    casters.push_back({r, m->lowDetail ? m->lowDetail.get() : m, mat.get(), 0, true, Color::white()});
  }
  // Depth only: everything of one mesh goes in one instanced call.
  std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
  for (size_t i = 0; i < casters.size();) {
    // The sort put equal meshes side by side, so a run ends at the first different pointer. Meshes
    // A A B give two calls, with 2 instances and 1.
    size_t j = i + 1;
    while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
    DrawInstanced(&casters[i], &casters[j], true);
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Set only after the map has been drawn, so shaders never sample a map that this frame did not
  // fill.
  shadowReady = true;
}

// Fills the pixels that no opaque mesh covered. It switches to its own program and leaves that
// bound, so scene drawing afterwards must select sceneProg again.
void GlBackend::Impl::DrawSky(const Camera& cam, const Matrix4x4& vp, const Light* light) {
  Material* sky = RenderSettings::skybox.get();
  if (!sky || cam.clearFlags != CameraClearFlags::Skybox) return;
  glUseProgram(skyProg);
  // The inverse view-projection lets the shader turn a screen position back into a world
  // direction, so the sky needs no geometry of its own.
  Matrix4x4 inv = vp.inverse();
  glUniformMatrix4fv(skyInv, 1, GL_FALSE, inv.m);
  Uniform(skyTop, sky->GetColor("_TopColor"));
  Uniform(skyHorizon, sky->GetColor("_HorizonColor"));
  Uniform(skyBottom, sky->GetColor("_BottomColor"));
  float e = sky->GetFloat("_Exponent");
  // Zero or a negative exponent, as when the property is not set usefully, is replaced by 1.
  glUniform1f(skyExp, e > 0 ? e : 1.0f);
  // Direction points from the light into the scene, so its negative points towards the sun.
  // Without a light the sun stands straight up, with black as its colour.
  Vector3 sun = light ? -light->direction().normalized() : Vector3(0, 1, 0);
  Uniform(skySun, sun);
  Color sc = light ? light->color : Color::black();
  glUniform3f(skySunColor, sc.r, sc.g, sc.b);
  glDepthMask(GL_FALSE);
  // The depth buffer was cleared to 1 and the sky lies exactly at 1, so the usual GL_LESS would
  // reject it everywhere. Depth writes are off, as the sky must not hide what is drawn after it.
  glDepthFunc(GL_LEQUAL);
  // A core profile refuses to draw without a bound vertex array, even when the vertices take no
  // data from buffers.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  ++draws;
}

// Loads what stays the same for a whole camera into sceneProg. Uniforms belong to the program and
// survive a switch to another, so later passes need only select sceneProg again. Call it after
// ShadowPass and before any scene draw.
void GlBackend::Impl::SetFrameUniforms(const Camera& cam, const Matrix4x4& vp, const Light* light) {
  glUseProgram(sceneProg);
  glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, vp.m);
  glUniformMatrix4fv(su.lightVP, 1, GL_FALSE, lightVP.m);
  Vector3 ld = light ? light->direction().normalized() : Vector3(0, -1, 0);
  Uniform(su.lightDir, ld);
  Color lc = light ? light->color : Color::black();
  // Without a directional light the intensity is 0, so the direct term vanishes and the direction
  // given above is only a valid placeholder.
  float li = light ? light->intensity : 0.0f;
  glUniform3f(su.lightColor, lc.r * li, lc.g * li, lc.b * li);
  float ai = RenderSettings::ambientIntensity;
  auto amb = [&](GLint loc, Color c) { glUniform3f(loc, c.r * ai, c.g * ai, c.b * ai); };
  amb(su.ambSky, RenderSettings::ambientSkyColor);
  amb(su.ambEq, RenderSettings::ambientEquatorColor);
  amb(su.ambGround, RenderSettings::ambientGroundColor);
  glUniform1i(su.shadowOn, shadowReady ? 1 : 0);
  glUniform1f(su.shadowStrength, Mathf::Clamp01(RenderSettings::shadowStrength));
  glUniform2f(su.shadowTexel, 1.0f / SHADOW_SIZE, 1.0f / SHADOW_SIZE);
  Uniform(su.camPos, cam.transform()->position());
  Uniform(su.fogColor, RenderSettings::fogColor);
  glUniform3f(su.fog, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, RenderSettings::fogDensity);
  // The shader's fog code: 0 for off, 1 for linear, 2 for any other mode. DrawRevealed sets it to
  // 0 for a while and must restore it by this same rule.
  glUniform1i(su.fogMode, !RenderSettings::fog ? 0 : (RenderSettings::fogMode == FogMode::Linear ? 1 : 2));
  glUniform1i(sceneInstanced, 0);
  glUniform1i(su.mainTex, 0);
  glUniform1i(su.subTex, 1);
  glUniform1i(su.shadowMap, 2);
  // The shadow map keeps unit 2 to itself. Material textures go to units 0 and 1, so this one
  // binding lasts through all the scene draws of the camera.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
}

// Appends 29 floats: 16 of model matrix, 9 of normal matrix and 4 of tint. DrawRevealed writes the
// same layout by hand, and the attribute setup of instanceVbo has to agree with both.
void GlBackend::Impl::PushInstance(std::vector<float>& out, Transform* t, Color tint) {
  Matrix4x4 model = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
  // The inverse transpose keeps normals at right angles to the surface under uneven scale, where
  // the model matrix itself would tilt them. Only its upper 3x3 is used, so elements 3, 7 and 11
  // are skipped.
  Matrix4x4 nm = model.inverse().transpose();
  out.insert(out.end(), model.m, model.m + 16);
  out.insert(out.end(), {nm.m[0], nm.m[1], nm.m[2], nm.m[4], nm.m[5], nm.m[6], nm.m[8], nm.m[9], nm.m[10]});
  out.insert(out.end(), {tint.r, tint.g, tint.b, tint.a});
}

// Draws the range [first, last) in one call. The range must not be empty and must share one mesh;
// outside the depth pass it must share a shader kind too, because mesh and mode are read from the
// first item alone. The matching program must already be in use.
void GlBackend::Impl::DrawInstanced(const DrawItem* first, const DrawItem* last, bool depthOnly) {
  instances.clear();
  for (const DrawItem* it = first; it != last; ++it) PushInstance(instances, it->renderer->transform(), it->tint);
  Mesh& m = *first->mesh;
  BindMesh(m);
  // A fresh store each call, so the driver never waits on the previous batch's data.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
               GL_STREAM_DRAW);
  if (depthOnly) {
    glUniform1i(depthInstanced, 1);
    glUniformMatrix4fv(depthMVP, 1, GL_FALSE, lightVP.m);
  } else {
    glUniform1i(sceneInstanced, 1);
    glUniform1i(su.mode, first->material->shader() == ShaderKind::Unlit ? 1 : 0);
    // White and an identity texture transform, so the tint in the instance data alone decides the
    // colour. Items with a main texture never come here from DrawOpaque.
    glUniform4f(su.color, 1, 1, 1, 1);
    glUniform4f(su.mainST, 1, 1, 0, 0);
    BindTexture(nullptr, 0);
  }
  glDrawElementsInstanced(GL_TRIANGLES, m.triangleCount() * 3, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(last - first));
  ++draws;
  // Back to per-object uniforms, which DrawItemNow relies on without setting the switch itself.
  if (depthOnly)
    glUniform1i(depthInstanced, 0);
  else
    glUniform1i(sceneInstanced, 0);
}

// Draws one item with its own uniforms, for materials that instancing cannot carry. It needs a
// non-null material, sceneProg in use and the instancing switch at 0. The item's instanced flag
// and tint are ignored: colour is looked up again, so transparent items flagged as instanced still
// come out right.
void GlBackend::Impl::DrawItemNow(const DrawItem& it) {
  const Material& mat = *it.material;
  const MaterialPropertyBlock& block = it.renderer->propertyBlock();
  Transform* t = it.renderer->transform();
  Matrix4x4 model = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
  glUniformMatrix4fv(su.model, 1, GL_FALSE, model.m);
  Matrix4x4 nm = model.inverse().transpose();
  float n3[9] = {nm.m[0], nm.m[1], nm.m[2], nm.m[4], nm.m[5], nm.m[6], nm.m[8], nm.m[9], nm.m[10]};
  glUniformMatrix3fv(su.normalMat, 1, GL_FALSE, n3);
  int mode = 0;
  switch (mat.shader()) {
    case ShaderKind::Unlit: mode = 1; break;
    case ShaderKind::Transparent: mode = 2; break;
    case ShaderKind::CutOff: mode = 3; break;
    default: mode = 0;
  }
  glUniform1i(su.mode, mode);
  const Color* c = PropColor(block, mat, "_Color");
  Color col = c ? *c : Color::white();
  glUniform4f(su.color, col.r, col.g, col.b, col.a);
  // Tiling and offset come from the material only; a property block can replace the texture but
  // not its placement.
  Vector2 sc = mat.GetTextureScale("_MainTex"), off = mat.GetTextureOffset("_MainTex");
  glUniform4f(su.mainST, sc.x, sc.y, off.x, off.y);
  BindTexture(PropTexture(block, mat, "_MainTex"), 0);
  if (mode == 3) {
    const Color* s = PropColor(block, mat, "_SubColor");
    Color subc = s ? *s : Color::white();
    glUniform4f(su.subColor, subc.r, subc.g, subc.b, subc.a);
    BindTexture(PropTexture(block, mat, "_SubTex"), 1);
    glUniform1f(su.cutOff, PropFloat(block, mat, "_CutOffHeight", 0.0f));
    // Kept at 0.001 or more so that the blend band never shrinks to zero width.
    glUniform1f(su.cutBlend, std::max(0.001f, PropFloat(block, mat, "_CutOffBlend", 0.03f)));
  }
  BindMesh(*it.mesh);
  // Draws the whole index buffer. A renderer with several materials therefore draws its full mesh
  // once for each of them.
  glDrawElements(GL_TRIANGLES, it.mesh->triangleCount() * 3, GL_UNSIGNED_INT, nullptr);
  ++draws;
}

namespace {
// Walks from the object up through its parents, so putting a root on a revealed layer reveals all
// its children. Layers outside 0 to 31 are passed over, because shifting a 32-bit value that far
// is undefined.
bool OnRevealedLayer(const MeshRenderer* r, uint32_t mask) {
  for (const Transform* t = r->transform(); t; t = t->parent())
    if (t->gameObject() && t->gameObject()->layer >= 0 && t->gameObject()->layer < 32 &&
        (mask & (1u << t->gameObject()->layer)))
      return true;
  return false;
}
}  // namespace

// Runs right after the opaque pass, with sceneProg in use and the frame uniforms set. The revealed
// items are not in the depth buffer yet, so they do not count as hidden behind each other or
// behind themselves.
void GlBackend::Impl::DrawRevealed() {
  // Only where something already drawn lies in front: the depth test passes for hidden pixels.
  // The items themselves come last, so their visible pixels cover any silhouette of their own.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Silhouettes must leave the depth of the object in front untouched, or the items drawn at the
  // end would be tested against the wrong surface.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GREATER);
  glUniform1i(su.fogMode, 0);
  glUniform1i(su.mode, 1);
  glUniform4f(su.color, 1, 1, 1, 1);
  glUniform4f(su.mainST, 1, 1, 0, 0);
  BindTexture(nullptr, 0);
  glUniform1i(sceneInstanced, 1);
  // By mesh alone, for the runs below; DrawOpaque sorts the same list again by its own rule.
  std::sort(revealed.begin(), revealed.end(), [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
  const float width = RenderSettings::revealOutlineWidth;
  // One instanced call per mesh and pass, the colour carried as the instance tint. Unlit, so
  // the normal matrix is left as the identity.
  auto pass = [&](bool shell, Color c) {
    for (size_t i = 0; i < revealed.size();) {
      size_t j = i + 1;
      while (j < revealed.size() && revealed[j].mesh == revealed[i].mesh) ++j;
      instances.clear();
      for (size_t k = i; k < j; ++k) {
        Transform* t = revealed[k].renderer->transform();
        Vector3 ls = t->lossyScale();
        Matrix4x4 model = Matrix4x4::TRS(t->position(), t->rotation(), ls);
        if (shell) {
          // Grown about the mesh's centre by the outline width on every side, in metres.
          const Bounds& b = revealed[k].mesh->bounds;
          // The scale factor for one axis that adds the width on both sides. A world size of 2 and
          // a width of 0.05 give 1.05, so 2.1 in all, or 0.05 more at each end. The absolute value
          // covers mirrored scales, and a flat axis keeps factor 1 instead of dividing by almost
          // zero.
          auto grow = [&](float ext, float sc) {
            float size = std::fabs(ext * sc) * 2;
            return size > 1e-4f ? 1 + 2 * width / size : 1.0f;
          };
          Vector3 g(grow(b.extents.x, ls.x), grow(b.extents.y, ls.y), grow(b.extents.z, ls.z));
          // Read from the right: move the mesh centre to the origin, grow, move back, then place
          // in the world. Without the two moves a mesh with an off-centre pivot would slide as
          // well as grow.
          model = model * Matrix4x4::Translate(b.center) * Matrix4x4::Scale(g) * Matrix4x4::Translate(-b.center);
        }
        instances.insert(instances.end(), model.m, model.m + 16);
        instances.insert(instances.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1, c.r, c.g, c.b, c.a});
      }
      Mesh& m = *revealed[i].mesh;
      BindMesh(m);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                   GL_STREAM_DRAW);
      glDrawElementsInstanced(GL_TRIANGLES, m.triangleCount() * 3, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(j - i));
      ++draws;
      i = j;
    }
  };
  // The larger shell goes first, so the fill blends over its middle and the outline colour stays
  // plain only at the rim.
  if (width > 0) pass(true, RenderSettings::revealOutlineColor);
  pass(false, RenderSettings::revealColor);
  glUniform1i(sceneInstanced, 0);
  // The state that DrawOpaque expects: nearer pixels win, depth is written, nothing blends and fog
  // is back on if the settings ask for it.
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUniform1i(su.fogMode, !RenderSettings::fog ? 0 : (RenderSettings::fogMode == FogMode::Linear ? 1 : 2));
  DrawOpaque(revealed);
}

// Sorts the list in place, then walks it once, sending runs of instanced items to DrawInstanced
// and the rest to DrawItemNow. Needs sceneProg in use with the frame uniforms set.
void GlBackend::Impl::DrawOpaque(std::vector<DrawItem>& items) {
  // Plain-coloured items first, grouped by mesh and mode for instancing; the rest near to far.
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.instanced != b.instanced) return a.instanced;
    if (a.instanced) {
      // Mesh and shader kind come before distance because they define a batch: the loop below
      // joins neighbours only, so sorting by distance first would break the runs apart.
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.material->shader() != b.material->shader()) return a.material->shader() < b.material->shader();
    }
    // Near to far, within a batch too: on a CPU rasteriser every covered pixel that the depth
    // test rejects early is a fragment shader not run.
    return a.distance < b.distance;
  });
  for (size_t i = 0; i < items.size();) {
    const DrawItem& it = items[i];
    if (!it.instanced) {
      DrawItemNow(it);
      ++i;
      continue;
    }
    // Plain items sorted as mesh A standard, A standard, A unlit, B standard give three calls, of
    // 2, 1 and 1 instances. Colours may differ within a run, since each instance has its own tint.
    size_t j = i + 1;
    while (j < items.size() && items[j].instanced && items[j].mesh == it.mesh &&
           items[j].material->shader() == it.material->shader())
      ++j;
    DrawInstanced(&items[i], &items[j], false);
    i = j;
  }
}

// Draws the collected quads with one texture and empties the batch. An empty batch costs nothing,
// so callers may flush freely, for example before the first sprite.
void GlBackend::Impl::FlushBatch(Texture2D* tex) {
  if (batch.empty()) return;
  BindTexture(tex, 0);
  UploadStream(batchVbo, batchCapacity, batch);
  glBindVertexArray(batchVao);
  // A vertex is 9 floats: position, uv and rgba. One quad has 6 vertices, or 54 floats.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size() / 9));
  batch.clear();
  ++draws;
}

namespace {
// Appends a quad centred on c as two triangles. Right and up carry the full width and height: with
// right = (2, 0, 0) the corners lie 1 to either side. Flipping mirrors u only and leaves the
// corners alone.
void PushQuad(std::vector<float>& out, Vector3 c, Vector3 right, Vector3 up, Color col, bool flip) {
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  const float sx[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, sy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int k : order) {
    Vector3 p = c + right * sx[k] + up * sy[k];
    float u = flip ? 1 - us[k] : us[k];
    out.insert(out.end(), {p.x, p.y, p.z, u, vs[k], col.r, col.g, col.b, col.a});
  }
}
}  // namespace

// Sprites first, then particles, in one vertex format. The caller has blending on and culling off,
// so quads seen from behind or mirrored by a negative scale still show.
void GlBackend::Impl::DrawBillboards(const Camera& cam, const Matrix4x4& vp) {
  auto& reg = RenderRegistry::Get();
  if (reg.sprites.empty() && reg.particles.empty()) return;
  glUseProgram(batchProg);
  glUniformMatrix4fv(batchVP, 1, GL_FALSE, vp.m);
  glUniform1i(batchTex, 0);
  Uniform(batchCam, cam.transform()->position());
  Uniform(batchFogColor, RenderSettings::fogColor);
  glUniform3f(batchFog, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, RenderSettings::fogDensity);
  glUniform1i(batchFogMode, !RenderSettings::fog ? 0 : (RenderSettings::fogMode == FogMode::Linear ? 1 : 2));
  Quaternion camRot = cam.transform()->rotation();
  Vector3 camRight = camRot * Vector3::right(), camUp = camRot * Vector3::up();
  Vector3 camPos = cam.transform()->position();

  sprites.assign(reg.sprites.begin(), reg.sprites.end());
  std::sort(sprites.begin(), sprites.end(), [&](SpriteRenderer* a, SpriteRenderer* b) {
    // Sorting order beats distance. Within one order the far sprites come first, so that nearer
    // ones blend over them.
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return (a->transform()->position() - camPos).sqrMagnitude() > (b->transform()->position() - camPos).sqrMagnitude();
  });
  Texture2D* current = nullptr;
  for (SpriteRenderer* s : sprites) {
    Texture2D* tex = s->sprite.get();
    // Quads pile up while the texture stays the same. On a change the old ones must go out first,
    // with the old texture, to keep the sorted order. Textures A A B A take three draws.
    if (tex != current) {
      FlushBatch(current);
      current = tex;
    }
    Transform* t = s->transform();
    Vector3 scale = t->lossyScale();
    Vector3 right = s->billboard ? camRight : t->right(), up = s->billboard ? camUp : t->up();
    PushQuad(batch, t->position(), right * (s->size.x * scale.x), up * (s->size.y * scale.y), s->color, s->flipX);
  }
  FlushBatch(current);

  static std::shared_ptr<Texture2D> soft = Texture2D::SoftCircle();
  // Particles test against depth but do not write it, so overlapping soft quads do not cut each
  // other off. Sprites above were drawn with depth writes on.
  glDepthMask(GL_FALSE);
  for (ParticleSystem* ps : reg.particles) {
    if (ps->particleCount() == 0) continue;
    const ParticleSystem::Particle* p = ps->particles();
    for (int i = 0; i < ps->particleCount(); ++i) {
      float size = ps->SizeOf(p[i]);
      PushQuad(batch, p[i].position, camRight * size, camUp * size, ps->ColorOf(p[i]), false);
    }
    // One draw per system, with the shared soft circle for systems that have no texture. Particles
    // keep their storage order and are not sorted by distance.
    FlushBatch(ps->texture ? ps->texture.get() : soft.get());
  }
  glDepthMask(GL_TRUE);
}

// Draws rects and text in pixel coordinates over the finished frame. Blending must be on already.
// The program and vertex array bound here serve both helpers below, which do not bind them again.
void GlBackend::Impl::DrawOverlay(const std::vector<RenderSystem::TextCommand>& text, int w, int h) {
  glDisable(GL_DEPTH_TEST);
  glUseProgram(overlayProg);
  glUniform2f(overlayScreen, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(overlayTex, 0);
  glBindVertexArray(overlayVao);
  auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
    const float q[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                           {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (auto& v : q) overlay.insert(overlay.end(), {v[0], v[1], v[2], v[3], c.r, c.g, c.b, c.a});
  };
  auto drawRects = [&](int layer) {
    overlay.clear();
    // Solid quads leave uv at 0, as overlaySolid tells the shader to use the colour alone.
    for (auto& r : rects)
      if (r.layer == layer) quad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0, r.color);
    if (overlay.empty()) return;
    glUniform1i(overlaySolid, 1);
    UploadStream(overlayVbo, overlayCapacity, overlay);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / 8));
    ++draws;
  };
  // Collects all text of one layer and one font into a single draw, since a draw can use only one
  // atlas. A font that cannot be found leaves its text out.
  auto drawText = [&](int layer, const std::string& fontPath) {
    std::shared_ptr<Font> font = Font::Named(fontPath);
    if (!font) return;
    overlay.clear();
    for (auto& cmd : text) {
      if (cmd.layer != layer || cmd.fontPath != fontPath) continue;
      TextLayoutSettings st;
      st.pixelSize = cmd.pixelSize;
      st.alignment = cmd.align;
      st.maxWidth = cmd.maxWidth;
      TextLayout::Layout(*font, cmd.text, st, layout);
      for (auto& g : layout.glyphs) {
        if (g.width == 0) continue;
        // Glyph quads start on whole pixels and are as large as their atlas cells, so each texel
        // falls on one pixel and linear filtering does not blur the text.
        float x0 = std::round(cmd.x + g.x), y0 = std::round(cmd.y + g.y);
        quad(x0, y0, x0 + g.width, y0 + g.height, float(g.atlasX), float(g.atlasY), float(g.atlasX + g.width),
             float(g.atlasY + g.height), cmd.color);
      }
    }
    if (overlay.empty()) return;
    // The atlas may have grown while laying out: upload, then turn texel coordinates into uvs.
    glActiveTexture(GL_TEXTURE0);
    // Texture ids mean nothing in another context, so a stale one is forgotten and not deleted:
    // deleting it here could hit an unrelated texture with the same number.
    if (font->gpu.context != contextId) font->gpu = {};
    if (!font->gpu.id) {
      glGenTextures(1, &font->gpu.id);
      font->gpu.context = contextId;
    }
    glBindTexture(GL_TEXTURE_2D, font->gpu.id);
    if (font->gpu.version != font->atlasVersion()) {
      // Texels are one byte and rows have no padding. With the default alignment of 4, an atlas
      // 130 wide would be read as if its rows were 132 bytes.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                   font->atlas().data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      font->gpu.version = font->atlasVersion();
    }
    float iw = 1.0f / font->atlasWidth(), ih = 1.0f / font->atlasHeight();
    // Eight floats per vertex, with u and v at 2 and 3. Texel 64 in an atlas 256 wide becomes
    // 0.25. Doing this any earlier could divide by a size that a later glyph changes.
    for (size_t i = 0; i < overlay.size(); i += 8) {
      overlay[i + 2] *= iw;
      overlay[i + 3] *= ih;
    }
    glUniform1i(overlaySolid, 0);
    UploadStream(overlayVbo, overlayCapacity, overlay);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / 8));
    ++draws;
  };
  // Layers in increasing order; within one, the rects, then the text of each font in first-use order.
  // Plain debug overlays use layer 0 and the default font only, so they cost the two draws they did.
  int layer = std::numeric_limits<int>::min();
  // Each round finds the smallest layer above the last one, so no sorted list is needed. Commands
  // on layers 3, 0, 3, -1 give the rounds -1, 0, 3.
  for (;;) {
    int next = std::numeric_limits<int>::max();
    bool any = false;
    for (auto& r : rects)
      if (r.layer > layer && r.layer <= next) next = r.layer, any = true;
    for (auto& t : text)
      if (t.layer > layer && t.layer <= next) next = t.layer, any = true;
    if (!any) break;
    layer = next;
    drawRects(layer);
    fontOrder.clear();
    for (auto& t : text)
      if (t.layer == layer && std::find(fontOrder.begin(), fontOrder.end(), t.fontPath) == fontOrder.end())
        fontOrder.push_back(t.fontPath);
    for (auto& f : fontOrder) drawText(layer, f);
    if (layer == std::numeric_limits<int>::max()) break;
  }
  glEnable(GL_DEPTH_TEST);
}

bool GlBackend::offscreen() const { return impl_->offscreen; }

// Draws the cameras in rising depth into one target, then the overlay on top. For each camera the
// order is opaque, revealed, sky, transparent, billboards: blended things need everything behind
// them in place. The renderer's lists are reused between frames, and the draw count is published
// at the end.
void GlBackend::DrawFrame(const std::vector<RenderSystem::TextCommand>& text, const std::vector<OverlayRect>& rects,
                          int w, int h) {
  Impl& g = *impl_;
  g.draws = 0;
  g.rects.assign(rects.begin(), rects.end());
  auto& reg = RenderRegistry::Get();
  g.cameras.assign(reg.cameras.begin(), reg.cameras.end());
  // Insertion sort: stable by depth and, unlike std::stable_sort, needs no scratch memory.
  for (size_t i = 1; i < g.cameras.size(); ++i)
    for (size_t j = i; j > 0 && g.cameras[j]->depth < g.cameras[j - 1]->depth; --j) std::swap(g.cameras[j], g.cameras[j - 1]);
  const Light* light = MainLight();

  g.EnsureTarget(w, h);
  glViewport(0, 0, w, h);
  glEnable(GL_DEPTH_TEST);
  // Clearing depth obeys the depth mask, so writes must be on before the clear. The fog colour set
  // next is what remains if no camera draws.
  glDepthMask(GL_TRUE);
  Color bg = RenderSettings::fogColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Reset once for the frame and not per camera, so the flag ends up true if at least one camera
  // saw the renderer.
  for (MeshRenderer* r : reg.meshRenderers) r->isVisible = false;
  bool shadowsDone = false;
  for (Camera* cam : g.cameras) {
    // The map is made once, fitted to the view of the camera with the lowest depth, and the later
    // cameras reuse it.
    if (!shadowsDone) {
      g.ShadowPass(*cam, light);
      shadowsDone = true;
      // ShadowPass left its own framebuffer and viewport in place.
      g.EnsureTarget(w, h);
      glViewport(0, 0, w, h);
    }
    Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
    bool part = !cam->rect.full();
    if (part) {
      // A camera drawing into a part of the target clears and draws there only.
      float rx = std::clamp(cam->rect.x, 0.0f, 1.0f), ry = std::clamp(cam->rect.y, 0.0f, 1.0f);
      // The size is limited to what is left beyond the corner. A rect with x 0.5 and w 0.8 in a
      // target 1280 wide becomes 640 pixels starting at 640. Less than one pixel in either
      // direction skips the camera.
      float rw = std::clamp(cam->rect.w, 0.0f, 1.0f - rx), rh = std::clamp(cam->rect.h, 0.0f, 1.0f - ry);
      GLint px = static_cast<GLint>(rx * w), py = static_cast<GLint>(ry * h);
      GLsizei pw = static_cast<GLsizei>(rw * w), ph = static_cast<GLsizei>(rh * h);
      if (pw < 1 || ph < 1) continue;
      glViewport(px, py, pw, ph);
      glScissor(px, py, pw, ph);
      // glClear ignores the viewport; only the scissor keeps the clears below inside this camera's
      // part.
      glEnable(GL_SCISSOR_TEST);
    }
    // A skybox camera without a skybox falls back to its background colour. With one, only depth
    // is cleared, as the sky later fills the open pixels. Nothing keeps both colour and depth of
    // the earlier cameras.
    if (cam->clearFlags == CameraClearFlags::SolidColor ||
        (cam->clearFlags == CameraClearFlags::Skybox && !RenderSettings::skybox)) {
      Color c = cam->backgroundColor;
      glClearColor(c.r, c.g, c.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam->clearFlags != CameraClearFlags::Nothing) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }

    Plane planes[6];
    FrustumPlanes(vp, planes);
    // Perspective size test in terms of the view height: a narrow lens magnifies.
    float tanHalf = std::tan(Mathf::Clamp(cam->fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    float lodScale = cam->orthographic ? 0.0f : 1.0f / (tanHalf * tanHalf);
    g.opaque.clear();
    g.transparent.clear();
    g.revealed.clear();
    const uint32_t revealMask = RenderSettings::revealLayers;
    Vector3 camPos = cam->transform()->position();
    for (MeshRenderer* r : reg.meshRenderers) {
      // Such renderers were still taken up as casters by ShadowPass.
      if (r->shadowsOnly) continue;
      Mesh* m = r->drawnMesh();
      if (!m || m->triangleCount() == 0) continue;
      Bounds b = r->bounds();
      if (!Visible(planes, b)) continue;
      r->isVisible = true;
      // Small on screen: the coarse twin looks the same and costs a quarter of the vertices.
      float dist2 = (b.center - camPos).sqrMagnitude();
      // Both sides are squared to avoid roots: the coarse mesh is used when the extents are
      // shorter than 0.05 of half the view height at that distance. For a 60 degree lens lodScale
      // is 3, so extents of length 1 switch beyond about 35 units.
      if (m->lowDetail && b.extents.sqrMagnitude() * lodScale < dist2 * 0.0025f) m = m->lowDetail.get();
      for (auto& mat : r->sharedMaterials()) {
        if (!mat || mat->shader() == ShaderKind::Sky) continue;
        DrawItem it{r, m, mat.get(), (b.center - camPos).sqrMagnitude(), false, Color::white()};
        ShaderKind k = mat->shader();
        const MaterialPropertyBlock& block = r->propertyBlock();
        // Only these two kinds without a main texture can be batched, because colour is then all
        // that differs and it fits in the tint. Other kinds need uniforms set for each item.
        if ((k == ShaderKind::Standard || k == ShaderKind::Unlit) && !PropTexture(block, *mat, "_MainTex")) {
          const Color* c = PropColor(block, *mat, "_Color");
          it.instanced = true;
          it.tint = c ? *c : Color::white();
        }
        // Queues from 2500 up count as transparent and are never revealed. Testing the mask first
        // saves the walk up the parents when no layer is revealed.
        if (mat->renderQueue < 2500 && revealMask && OnRevealedLayer(r, revealMask))
          g.revealed.push_back(it);
        else
          (mat->renderQueue >= 2500 ? g.transparent : g.opaque).push_back(it);
      }
    }
    // Opaque by mesh and near to far (DrawOpaque); transparent strictly back to front.
    std::sort(g.transparent.begin(), g.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
      // The queue outranks distance: an item in queue 3000 is drawn before one in 3100 even when
      // it is nearer.
      if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
      return a.distance > b.distance;
    });
    g.SetFrameUniforms(*cam, vp, light);
    // The view flips z (the world is left-handed), so front faces reach the screen clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    g.DrawOpaque(g.opaque);
    if (!g.revealed.empty()) g.DrawRevealed();
    // Off for the sky, the transparent meshes and the billboards, so transparent meshes show both
    // sides.
    glDisable(GL_CULL_FACE);
    // The sky after the opaque pass, at the far plane: only uncovered pixels pay for it.
    g.DrawSky(*cam, vp, light);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(g.sceneProg);  // the sky pass switched programs
    for (auto& it : g.transparent) g.DrawItemNow(it);
    glDepthMask(GL_TRUE);
    g.DrawBillboards(*cam, vp);
    glDisable(GL_BLEND);
    if (part) {
      // The scissor must not reach into the next camera's clear or the overlay.
      glDisable(GL_SCISSOR_TEST);
      glViewport(0, 0, w, h);
    }
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g.DrawOverlay(text, w, h);
  glDisable(GL_BLEND);
  drawCalls_ = g.draws;
}

// Offscreen there are no buffers to swap, so it waits until the GPU has finished the frame
// instead.
void GlBackend::Present() {
  if (impl_->offscreen)
    glFinish();
  else
    ctx_->Swap();
}

// Copies the frame into rgb as tightly packed rows, top row first. For a window it reads the back
// buffer, whose content is undefined after a swap, so call it before Present. On a false return
// rgb has been resized and overwritten all the same.
bool GlBackend::ReadPixels(int w, int h, std::vector<uint8_t>& rgb) {
  glFinish();
  // Only errors from the read itself decide the answer.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) Log::Warning("RenderSystem: GL error " + std::to_string(e) + " during the frame");
  if (impl_->offscreen) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
  }
  static thread_local std::vector<uint8_t> raw;
  // Kept between calls, one per thread, so repeated captures of one size do not allocate again.
  raw.resize(static_cast<size_t>(w) * h * 3);
  // The default alignment of 4 would pad rows: at width 5 a row has 15 bytes but would take 16,
  // overrunning the buffer and shearing the picture.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  rgb.resize(raw.size());
  size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)  // GL rows start at the bottom
    std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * row], row, &rgb[static_cast<size_t>(y) * row]);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace engine
