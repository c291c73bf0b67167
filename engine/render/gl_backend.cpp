// Sets up and tears down the GL side of the renderer, and holds the helpers that bring meshes,
// textures, quad streams and the target framebuffer up to date before a draw. Create makes the
// context first, then the programs, then the shared buffers and the shadow map, since each step
// needs the one before. GPU copies are made lazily: BindMesh and BindTexture compare the context
// id and change state of an object with the current ones and upload only on a difference. The same
// context id decides whether a released object may still delete its GL names.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/render/gl_backend.h"

#include "engine/render/gl_backend_impl.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Ids start at 1 and count up, so 0 can stand for no live context and a handle from an earlier
// context does not match a later one.
uint64_t g_nextContext = 1;
uint64_t g_liveContext = 0;

// Called through the hook set in Create. A handle from another context is skipped, because the
// same numbers may name different objects in the live one.
void ReleaseMesh(const Mesh::Gpu& g) {
  if (g.context != g_liveContext) return;
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  // GL ignores the name 0 here, so a missing buffer needs no test.
  GLuint b[2] = {g.vbo, g.ibo};
  glDeleteBuffers(2, b);
}
void ReleaseTexture(const Texture2D::Gpu& g) {
  if (g.context == g_liveContext && g.id) glDeleteTextures(1, &g.id);
}

// Returns a shader the caller must delete, or 0 with the driver's log in `error` once the failed
// shader is deleted.
GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns a program the caller owns, or 0 with `error` set; a failing fragment shader takes the
// finished vertex shader with it.
GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it when the program goes, so neither needs
  // tracking after this.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace


// Returning null after the context exists destroys `b`, and its destructor frees whatever was made
// up to then.
std::unique_ptr<GlBackend> GlBackend::Create(const RenderConfig& c, std::string& error) {
  std::unique_ptr<GlBackend> b(new GlBackend());
  b->ctx_ = c.backend == RenderBackend::Window ? GlContext::CreateWindow(c, error) : GlContext::CreateOffscreen(c, error);
  if (!b->ctx_) return nullptr;
  b->impl_ = std::make_unique<Impl>();
  Impl& g = *b->impl_;
  // The id has to be in place before the first bind: it is stamped into each mesh or texture
  // handle and compared with g_liveContext on release.
  g.contextId = g_nextContext++;
  g_liveContext = g.contextId;
  SetMeshReleaseHook(ReleaseMesh);
  SetTextureReleaseHook(ReleaseTexture);
  g.offscreen = b->ctx_->offscreen();

  // Each link runs only if the one before succeeded, so `error` keeps the first failure and
  // testing the last program covers all five.
  g.sceneProg = Link(gl_shaders::SCENE_VS, gl_shaders::SCENE_FS, error);
  g.depthProg = g.sceneProg ? Link(gl_shaders::DEPTH_VS, gl_shaders::DEPTH_FS, error) : 0;
  g.skyProg = g.depthProg ? Link(gl_shaders::SKY_VS, gl_shaders::SKY_FS, error) : 0;
  g.batchProg = g.skyProg ? Link(gl_shaders::BATCH_VS, gl_shaders::BATCH_FS, error) : 0;
  g.overlayProg = g.batchProg ? Link(gl_shaders::OVERLAY_VS, gl_shaders::OVERLAY_FS, error) : 0;
  if (!g.overlayProg) return nullptr;
  // Every program is linked by now; the compiler's built-in function library (about 6.5 MB on
  // Mesa) would otherwise stay for the life of the context. A later compile brings it back.
  glReleaseShaderCompiler();

  auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  GLuint s = g.sceneProg;
  // Filled by position: the order must match the members of SceneUniforms exactly, or values go to
  // the wrong uniforms. A name the linker dropped gives -1, which glUniform calls ignore.
  g.su = {U(s, "uModel"), U(s, "uViewProj"), U(s, "uNormalMat"), U(s, "uLightVP"), U(s, "uMode"), U(s, "uColor"),
          U(s, "uMainTex"), U(s, "uMainST"), U(s, "uSubColor"), U(s, "uSubTex"), U(s, "uCutOff"), U(s, "uCutBlend"),
          U(s, "uLightDir"), U(s, "uLightColor"), U(s, "uAmbSky"), U(s, "uAmbEquator"), U(s, "uAmbGround"),
          U(s, "uShadowMap"), U(s, "uShadowOn"), U(s, "uShadowStrength"), U(s, "uShadowTexel"), U(s, "uCamPos"),
          U(s, "uFogColor"), U(s, "uFog"), U(s, "uFogMode")};
  g.depthMVP = U(g.depthProg, "uMVP");
  g.depthInstanced = U(g.depthProg, "uInstanced");
  g.sceneInstanced = U(g.sceneProg, "uInstanced");
  // Room for one instance from the start: non-instanced draws still fetch instance 0.
  glGenBuffers(1, &g.instanceVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  // One instance is 16 + 9 + 4 = 29 floats, 116 bytes. Only the space is reserved; the contents
  // stay undefined until written.
  glBufferData(GL_ARRAY_BUFFER, INSTANCE_FLOATS * sizeof(float), nullptr, GL_STREAM_DRAW);
  g.skyInv = U(g.skyProg, "uInvViewProj");
  g.skyTop = U(g.skyProg, "uTop");
  g.skyHorizon = U(g.skyProg, "uHorizon");
  g.skyBottom = U(g.skyProg, "uBottom");
  g.skyExp = U(g.skyProg, "uExponent");
  g.skySun = U(g.skyProg, "uSunDir");
  g.skySunColor = U(g.skyProg, "uSunColor");
  g.batchVP = U(g.batchProg, "uViewProj");
  g.batchTex = U(g.batchProg, "uTex");
  g.batchCam = U(g.batchProg, "uCamPos");
  g.batchFogColor = U(g.batchProg, "uFogColor");
  g.batchFog = U(g.batchProg, "uFog");
  g.batchFogMode = U(g.batchProg, "uFogMode");
  g.overlayScreen = U(g.overlayProg, "uScreen");
  g.overlayTex = U(g.overlayProg, "uTex");
  g.overlaySolid = U(g.overlayProg, "uSolid");

  // The core profile refuses to draw without a bound vertex array, even for a shader that reads no
  // attributes.
  glGenVertexArrays(1, &g.emptyVao);
  // Shadow map with hardware depth comparison (PCF in the shader).
  glGenTextures(1, &g.shadowTex);
  glBindTexture(GL_TEXTURE_2D, g.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_SIZE, SHADOW_SIZE, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling now returns a comparison instead of a depth. With LEQUAL, a reference of 0.40 against
  // a stored 0.45 passes (lit), while 0.50 fails (in shadow).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &g.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
  // There is no colour attachment, so colour output and reads are switched off; otherwise the
  // framebuffer would count as incomplete in GL 3.3.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // Streams: world quads (pos3 uv2 col4) and overlay quads (pos2 uv2 col4).
  auto stream = [](GLuint& vao, GLuint& vbo, int posSize) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Six floats follow the position. For posSize 3 the stride is 36 bytes with uv at 12 and
    // colour at 20; for posSize 2 it is 32 bytes with uv at 8 and colour at 16.
    GLsizei stride = (posSize + 6) * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, posSize, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(posSize * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>((posSize + 2) * sizeof(float)));
    glBindVertexArray(0);
  };
  stream(g.batchVao, g.batchVbo, 3);
  stream(g.overlayVao, g.overlayVbo, 2);
  // Only reported: an error recorded during set-up does not make Create fail.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) Log::Warning("RenderSystem: GL error " + std::to_string(err) + " while setting up");
  return b;
}

GlBackend::~GlBackend() {
  // impl_ is null when Create got no context, and then no GL call may be made.
  if (impl_) {
    Impl& g = *impl_;
    GLuint progs[] = {g.sceneProg, g.depthProg, g.skyProg, g.batchProg, g.overlayProg};
    for (GLuint p : progs)
      if (p) glDeleteProgram(p);
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
    GLuint rbs[2] = {g.colorRb, g.depthRb};
    glDeleteRenderbuffers(2, rbs);
    glDeleteFramebuffers(1, &g.shadowFbo);
    glDeleteTextures(1, &g.shadowTex);
    GLuint vaos[3] = {g.emptyVao, g.batchVao, g.overlayVao};
    glDeleteVertexArrays(3, vaos);
    GLuint vbos[3] = {g.batchVbo, g.overlayVbo, g.instanceVbo};
    glDeleteBuffers(3, vbos);
    // The default font is loaded once and kept, so it can outlive this backend; its handle is
    // reset because the texture it names ends with the context.
    if (auto f = Font::Default()) f->gpu = {};
  }
  // Handles of meshes and textures that outlive this context are dropped with it.
  g_liveContext = 0;
  // The context goes last, since the deletes above need it current.
  impl_.reset();
  ctx_.reset();
}

std::string GlBackend::info() const {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  GLint samples = 0;
  // GL_SAMPLES describes the bound framebuffer, so the window's own is bound first and stays bound
  // afterwards. Offscreen targets are made without samples, so 0 is right for them.
  if (!impl_->offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetIntegerv(GL_SAMPLES, &samples);
  }
  return std::string(ctx_->kind()) + ", OpenGL " + (v ? v : "?") + " on " + (r ? r : "?") + ", " +
         (samples > 1 ? std::to_string(samples) + "x MSAA" : "no MSAA");
}

// Leaves the framebuffer to draw into bound on every path: the window's own, or an offscreen one
// of w x h pixels. A window ignores the size, as its framebuffer follows the window.
void GlBackend::Impl::EnsureTarget(int w, int h) {
  if (!offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  if (fbo && fboW == w && fboH == h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return;
  }
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colorRb);
    glGenRenderbuffers(1, &depthRb);
  }
  // On a size change the same names get new storage, which discards the old picture.
  glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("RenderSystem: the offscreen framebuffer is incomplete");
  fboW = w;
  fboH = h;
}

// Leaves the mesh's vertex array bound with its buffers current. It uploads when the mesh is dirty
// or its buffers are new.
void GlBackend::Impl::BindMesh(Mesh& m) {
  bool stale = m.gpu.context != contextId;
  // Names from another context mean nothing here, so they are forgotten, not deleted.
  if (stale) m.gpu = Mesh::Gpu{};
  if (!m.gpu.vao) {
    m.gpu.context = contextId;
    glGenVertexArrays(1, &m.gpu.vao);
    glGenBuffers(1, &m.gpu.vbo);
    glGenBuffers(1, &m.gpu.ibo);
    glBindVertexArray(m.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu.ibo);
    // A packed vertex is 3 + 3 + 4 + 2 = 12 floats, 48 bytes, with attributes 0 to 3 at bytes 0,
    // 12, 24 and 40. PackedVertices must keep this layout.
    const GLsizei stride = 12 * sizeof(float);
    const int sizes[4] = {3, 3, 4, 2};
    size_t off = 0;
    for (int i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off * sizeof(float)));
      off += sizes[i];
    }
    // Attributes 4 to 11 read the shared instance buffer: four matrix columns, three normal matrix
    // columns and the tint. The vertex array remembers this buffer's name, so instanceVbo may be
    // refilled but not replaced while meshes refer to it.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei istride = INSTANCE_FLOATS * sizeof(float);
    const int isizes[8] = {4, 4, 4, 4, 3, 3, 3, 4};
    off = 0;
    for (int i = 0; i < 8; ++i) {
      glEnableVertexAttribArray(4 + i);
      glVertexAttribPointer(4 + i, isizes[i], GL_FLOAT, GL_FALSE, istride, reinterpret_cast<void*>(off * sizeof(float)));
      // A divisor of 1 advances the attribute once per instance instead of once per vertex.
      glVertexAttribDivisor(4 + i, 1);
      off += isizes[i];
    }
    // New buffers are empty, so the upload below must run even if the mesh is not dirty.
    stale = true;
  } else {
    glBindVertexArray(m.gpu.vao);
  }
  if (m.dirty() || stale) {
    const auto& v = m.PackedVertices();
    size_t n = static_cast<size_t>(m.vertexCount());
    // Needed again because the set-up above leaves the instance buffer bound. The index buffer
    // needs no rebind, as its binding belongs to the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.vbo);
    // Same or fewer vertices than the buffer holds: overwrite in place.
    if (n > m.gpu.vertexCapacity || m.gpu.vertexCapacity == 0) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(n, 1) * 12 * sizeof(float)), v.data(),
                   GL_DYNAMIC_DRAW);
      // Capacity counts vertices and never shrinks: after 100 vertices, 60 reuse the buffer, while
      // 120 allocate anew. At least 1 is stored, so an empty mesh is not allocated again on each
      // upload.
      m.gpu.vertexCapacity = std::max<size_t>(n, 1);
    } else if (n) {
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * 12 * sizeof(float)), v.data());
    }
    const auto& t = m.triangles();
    // Indices follow the same growth rule, counted in 4-byte entries.
    if (t.size() > m.gpu.indexCapacity || m.gpu.indexCapacity == 0) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<size_t>(t.size(), 1) * 4), t.data(),
                   GL_DYNAMIC_DRAW);
      m.gpu.indexCapacity = std::max<size_t>(t.size(), 1);
    } else if (!t.empty()) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(t.size() * 4), t.data());
    }
    m.MarkUploaded();
  }
}

// Binds `t` to texture unit `unit`, with the white texture in place of null so that a shader
// always has something to sample.
void GlBackend::Impl::BindTexture(Texture2D* t, int unit) {
  if (!t) t = Texture2D::white().get();
  glActiveTexture(GL_TEXTURE0 + unit);
  if (t->gpu.context != contextId) t->gpu = Texture2D::Gpu{};
  if (!t->gpu.id) {
    glGenTextures(1, &t->gpu.id);
    t->gpu.context = contextId;
  }
  glBindTexture(GL_TEXTURE_2D, t->gpu.id);
  // Filter and wrap modes reach GL only inside this branch, together with the pixels.
  if (t->gpu.version != t->version()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels().data());
    bool mips = t->filterMode == FilterMode::Trilinear;
    // Mipmaps come from level 0, so this must follow the upload. Only trilinear textures get them,
    // and only they use a minifying filter that reads them.
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = t->filterMode == FilterMode::Point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t->gpu.version = t->version();
  }
}

// `capacity` counts floats and must be the one kept for this `vbo`, as it is the only record of
// the buffer's size.
void GlBackend::Impl::UploadStream(GLuint vbo, size_t& capacity, const std::vector<float>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  if (data.size() > capacity) {
    // At least doubling keeps reallocations rare: with room for 1000 floats, 1200 floats grow it
    // to 2000 and 5000 grow it to 5000.
    capacity = std::max(data.size(), capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(float)), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());
}

}  // namespace engine
