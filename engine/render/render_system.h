#pragma once
// The rendering system: owns the window or offscreen context, polls window input into Input at
// the start of each frame, and draws every enabled camera in the runtime's Render hook.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/math/math.h"
#include "engine/render/font.h"

namespace engine {

enum class RenderBackend {
  Null,       ///< draws nothing, costs nothing (headless runs, tests)
  Window,     ///< a GLFW window with an OpenGL 3.3 core context
  Offscreen,  ///< EGL surfaceless + framebuffer; a hidden GLFW window when EGL fails and a display exists
};

struct RenderConfig {
  RenderBackend backend = RenderBackend::Null;
  int width = 1280;          ///< pixels [Limit: 16..8192]
  int height = 720;          ///< pixels [Limit: 16..8192]
  std::string title = "Hide & Hunt";
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
};

/// A filled rectangle of the screen overlay, pixels from the top-left.
struct OverlayRect {
  float x = 0, y = 0, w = 0, h = 0;
  Color color;
  int layer = 0;  ///< overlay layers draw in increasing order, each its rects then its text
};

enum class ScreenshotStatus { None, Pending, Done, Failed };

class RenderSystem final : public EngineSystem {
 public:
  /// Makes the system and registers it with the current runtime. Null (and `error` set, and an
  /// error logged) when the backend cannot start. Only one exists at a time.
  static std::unique_ptr<RenderSystem> Create(const RenderConfig& config, std::string* error = nullptr);
  ~RenderSystem() override;

  /// The live system; logs an error when there is none.
  static RenderSystem* Get();
  /// The live system or null.
  static RenderSystem* Find();

  RenderBackend backend() const { return config_.backend; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool windowShouldClose() const;
  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  /// The GL version string, or "none".
  std::string rendererInfo() const;

  /// Writes the next rendered frame to a PNG. `done(ok, message)` runs when it is written or fails.
  void RequestScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done = {});
  ScreenshotStatus screenshotStatus() const { return shotStatus_; }
  const std::string& screenshotMessage() const { return shotMessage_; }
  /// The last rendered frame as RGB rows from the top (a window draws it again to read it);
  /// false on the Null backend.
  bool ReadPixels(std::vector<uint8_t>& rgb);

  /// Queues screen text for this frame, drawn over the scene. (x, y) are pixels from the top-left
  /// to the top of the first line, at its left, centre or right per `align`.
  void DrawText(std::string_view text, float x, float y, int pixelSize, Color color,
                TextAlignment align = TextAlignment::Left, float maxWidth = 0);
  /// Queues a filled screen rectangle (pixels from the top-left) for this frame's overlay.
  void DrawRect(float x, float y, float w, float h, Color color);
  /// The overlay layer of the rects and text queued from now until the end of the frame (then 0),
  /// so that a later panel covers the text of an earlier one.
  void SetOverlayLayer(int layer) { layer_ = layer; }
  /// The font (a .ttf path) of the text queued from now until the end of the frame; empty is the default.
  void SetOverlayFont(std::string path) { fontPath_ = std::move(path); }
  /// Text drawn this frame, for tests of what the game shows.
  struct TextCommand {
    std::string text;
    float x = 0, y = 0;
    int pixelSize = 24;
    Color color;
    TextAlignment align = TextAlignment::Left;
    float maxWidth = 0;
    int layer = 0;         ///< see OverlayRect::layer
    std::string fontPath;  ///< empty: the default font
  };
  const std::vector<TextCommand>& queuedText() const { return lastText_; }
  /// Overlay rects drawn this frame, for the same tests.
  const std::vector<OverlayRect>& queuedRects() const { return lastRects_; }

  /// Draw calls in the last frame (scene, shadows and overlay).
  int drawCalls() const { return drawCalls_; }
  /// Frames drawn since the system started.
  int framesDrawn() const { return framesDrawn_; }
  /// When on, the runtime's Render hook draws only a frame a screenshot waits for: a headless
  /// run that wants one picture at second S simulates to S at the cost of a plain run.
  /// RenderNow and ReadPixels still draw when called.
  void SetDrawOnlyForScreenshots(bool on) { drawOnlyForScreenshots_ = on; }

  // EngineSystem hooks.
  void FrameStart() override;
  void Render() override;
  void FrameEnd() override;

  /// Renders one frame now (what Render does), for tools and tests outside a runtime step.
  void RenderNow();

 private:
  explicit RenderSystem(const RenderConfig& c);
  friend class GlBackend;
  RenderConfig config_;
  int width_ = 0, height_ = 0;
  bool fullscreen_ = false;
  std::unique_ptr<class GlBackend> gl_;
  Runtime* runtime_ = nullptr;
  std::string shotPath_;
  std::function<void(bool, const std::string&)> shotDone_;
  ScreenshotStatus shotStatus_ = ScreenshotStatus::None;
  std::string shotMessage_;
  std::vector<TextCommand> text_, lastText_;
  std::vector<OverlayRect> rects_, lastRects_;
  int layer_ = 0;
  std::string fontPath_;
  int drawCalls_ = 0;
  int framesDrawn_ = 0;
  bool drawOnlyForScreenshots_ = false;
};

}  // namespace engine
