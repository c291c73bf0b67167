#pragma once
// The OpenGL 3.3 core renderer behind RenderSystem.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"

namespace engine {

class Camera;
class Mesh;
class Texture2D;
class Font;
class Material;
class MeshRenderer;

class GlBackend {
 public:
  /// Null and `error` set when the context or the shaders cannot be made.
  static std::unique_ptr<GlBackend> Create(const RenderConfig& c, std::string& error);
  ~GlBackend();

  GlContext& context() { return *ctx_; }
  /// Draws every camera, the sprites, particles and the overlay into the target framebuffer.
  void DrawFrame(const std::vector<RenderSystem::TextCommand>& text, const std::vector<OverlayRect>& rects, int width,
                 int height);
  bool offscreen() const;
  /// Shows the frame (windows) or waits for it (offscreen).
  void Present();
  /// RGB rows from the top of the target framebuffer as last drawn.
  bool ReadPixels(int width, int height, std::vector<uint8_t>& rgb);
  std::string info() const;
  int drawCalls() const { return drawCalls_; }

 private:
  GlBackend() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<GlContext> ctx_;
  int drawCalls_ = 0;
};

}  // namespace engine
