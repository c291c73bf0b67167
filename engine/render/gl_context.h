#pragma once
// Where GL draws: a GLFW window, an EGL surfaceless context, or a hidden GLFW window.
#include <memory>
#include <string>

#include "engine/render/render_system.h"

namespace engine {

/// Mesa's CPU rasterisers (llvmpipe, softpipe, swrast) by their GL_RENDERER string: a window
/// on one of them opens without multisampling.
bool IsSoftwareRenderer(const char* renderer);

class GlContext {
 public:
  virtual ~GlContext() = default;
  static std::unique_ptr<GlContext> CreateWindow(const RenderConfig& c, std::string& error);
  /// EGL first; a hidden GLFW window when EGL fails and DISPLAY is set.
  static std::unique_ptr<GlContext> CreateOffscreen(const RenderConfig& c, std::string& error);

  virtual void Swap() {}
  /// Feeds window events to Input.
  virtual void PollEvents() {}
  virtual bool ShouldClose() const { return false; }
  virtual void FramebufferSize(int& w, int& h) const = 0;
  virtual void SetFullscreen(bool) {}
  /// Draws into an own framebuffer (offscreen) rather than a window's.
  virtual bool offscreen() const = 0;
  virtual const char* kind() const = 0;
};

}  // namespace engine
