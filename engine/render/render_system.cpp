/*
 * Runs one frame of the renderer around a GL backend that exists only for the Window and Offscreen
 * choices. FrameStart refreshes input and the drawable size, game code then queues text and rects,
 * and Render draws them and moves them to the last-frame lists that tests and ReadPixels use. A
 * screenshot request is held as pending state until RenderNow draws a frame and writes it out.
 * With no backend, drawing is skipped but the queues still turn over.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include <stb/stb_image_write.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/gl_backend.h"

namespace engine {
namespace {
// Non-owning; the unique_ptr returned by Create holds the object, and the destructor clears this.
RenderSystem* g_system = nullptr;

const char* BackendName(RenderBackend b) {
  switch (b) {
    case RenderBackend::Null: return "Null";
    case RenderBackend::Window: return "Window";
    case RenderBackend::Offscreen: return "Offscreen";
  }
  return "?";
}
}  // namespace

RenderSystem::RenderSystem(const RenderConfig& c) : config_(c) {}

std::unique_ptr<RenderSystem> RenderSystem::Create(const RenderConfig& config, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<RenderSystem> {
    std::string text = std::string("RenderSystem (") + BackendName(config.backend) + "): " + why;
    Log::Error(text);
    if (error) *error = text;
    return nullptr;
  };
  if (g_system) return fail("a render system already exists; destroy it first");
  Runtime* rt = Runtime::Current();
  if (!rt) return fail("no runtime; create an engine::Runtime first");
  RenderConfig c = config;
  // Both ends are accepted: 16 and 8192 pass, 15 and 8193 fail.
  if (c.width < 16 || c.height < 16 || c.width > 8192 || c.height > 8192)
    return fail("size " + std::to_string(c.width) + "x" + std::to_string(c.height) + " is outside 16..8192");
  std::unique_ptr<RenderSystem> rs(new RenderSystem(c));
  rs->width_ = c.width;
  rs->height_ = c.height;
  rs->fullscreen_ = c.fullscreen && c.backend == RenderBackend::Window;
  if (c.backend != RenderBackend::Null) {
    std::string why;
    rs->gl_ = GlBackend::Create(c, why);
    if (!rs->gl_) return fail(why);
    // The framebuffer can differ from the requested size, for example on a scaled display, so the
    // real one replaces it.
    rs->gl_->context().FramebufferSize(rs->width_, rs->height_);
  }
  // Registration waits until nothing can fail any more; a system dropped by an earlier return has
  // a null runtime_, so its destructor leaves the runtime alone.
  rs->runtime_ = rt;
  rt->AddSystem(rs.get());
  g_system = rs.get();
  return rs;
}

RenderSystem::~RenderSystem() {
  if (g_system == this) g_system = nullptr;
  // The runtime may already be gone or replaced, so the pointer is compared with the current one
  // before it is used.
  if (runtime_ && Runtime::Current() == runtime_) runtime_->RemoveSystem(this);
  // A waiting caller still gets its one answer, while the backend is alive but Find already
  // returns null.
  if (shotStatus_ == ScreenshotStatus::Pending) {
    shotStatus_ = ScreenshotStatus::Failed;
    shotMessage_ = "the render system closed before the screenshot was taken";
    if (shotDone_) shotDone_(false, shotMessage_);
  }
  gl_.reset();
}

RenderSystem* RenderSystem::Find() { return g_system; }
RenderSystem* RenderSystem::Get() {
  if (!g_system) Log::Error("RenderSystem::Get: no render system exists (create one with RenderSystem::Create)");
  return g_system;
}

bool RenderSystem::windowShouldClose() const { return gl_ && gl_->context().ShouldClose(); }

void RenderSystem::ToggleFullscreen() {
  if (config_.backend != RenderBackend::Window || !gl_) return;
  fullscreen_ = !fullscreen_;
  gl_->context().SetFullscreen(fullscreen_);
}

std::string RenderSystem::rendererInfo() const { return gl_ ? gl_->info() : "none"; }

void RenderSystem::RequestScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done) {
  auto failNow = [&](const std::string& why) {
    shotStatus_ = ScreenshotStatus::Failed;
    shotMessage_ = why;
    Log::Error("RenderSystem: " + why);
    if (done) done(false, why);
  };
  if (!gl_) return failNow("the Null backend renders nothing; screenshots need the Window or Offscreen backend");
  if (path.empty()) return failNow("a screenshot needs a file path");
  // Only one request is held, so the earlier caller is told it failed before its callback is
  // overwritten.
  if (shotStatus_ == ScreenshotStatus::Pending && shotDone_)
    shotDone_(false, "replaced by a later screenshot request");
  shotPath_ = path;
  shotDone_ = std::move(done);
  shotStatus_ = ScreenshotStatus::Pending;
  shotMessage_.clear();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgb) {
  if (!gl_) {
    rgb.clear();
    return false;
  }
  // A window's back buffer is undefined after the swap, so draw the last frame again to read it.
  if (!gl_->offscreen()) gl_->DrawFrame(lastText_, lastRects_, width_, height_);
  return gl_->ReadPixels(width_, height_, rgb);
}

void RenderSystem::DrawText(std::string_view text, float x, float y, int pixelSize, Color color, TextAlignment align,
                            float maxWidth) {
  TextCommand c;
  c.text.assign(text);
  c.x = x;
  c.y = y;
  c.pixelSize = Font::ClampSize(pixelSize);
  c.color = color;
  c.align = align;
  // A negative width becomes 0, the same as the default argument.
  c.maxWidth = std::max(0.0f, maxWidth);
  c.layer = layer_;
  c.fontPath = fontPath_;
  text_.push_back(std::move(c));
}

void RenderSystem::DrawRect(float x, float y, float w, float h, Color color) { rects_.push_back({x, y, w, h, color, layer_}); }

void RenderSystem::FrameStart() {
  if (gl_) {
    gl_->context().PollEvents();
    int w = width_, h = height_;
    gl_->context().FramebufferSize(w, h);
    // A minimised window reports 0 x 0; keep the last real size.
    if (w > 0 && h > 0) {
      width_ = w;
      height_ = h;
    }
  }
  // Stays outside the gl_ test so that input frames also advance on the Null backend.
  Input::NewFrame(Time::unscaledTime());
}

void RenderSystem::RenderNow() {
  if (!gl_) {
    drawCalls_ = 0;
    return;
  }
  gl_->DrawFrame(text_, rects_, width_, height_);
  drawCalls_ = gl_->drawCalls();
  ++framesDrawn_;
  // Pixels must be read before Present, since the back buffer is undefined after the swap.
  if (shotStatus_ == ScreenshotStatus::Pending) {
    std::vector<uint8_t> rgb;
    bool ok = gl_->ReadPixels(width_, height_, rgb);
    // Rows are tightly packed RGB, so the stride is three bytes a pixel: 1280 wide gives 3840. The
    // writer returns 0 on failure.
    if (ok) ok = stbi_write_png(shotPath_.c_str(), width_, height_, 3, rgb.data(), width_ * 3) != 0;
    shotStatus_ = ok ? ScreenshotStatus::Done : ScreenshotStatus::Failed;
    shotMessage_ = ok ? "wrote " + shotPath_ : "could not write the screenshot to " + shotPath_;
    if (!ok) Log::Error("RenderSystem: " + shotMessage_);
    // The callback is moved out first, so one that requests another screenshot does not have its
    // new request wiped.
    auto done = std::move(shotDone_);
    shotDone_ = nullptr;
    if (done) done(ok, shotMessage_);
  }
  gl_->Present();
}

void RenderSystem::Render() {
  // A skipped frame reports 0 draw calls and leaves framesDrawn_ as it was, yet its overlay is
  // still recorded below.
  if (drawOnlyForScreenshots_ && shotStatus_ != ScreenshotStatus::Pending)
    drawCalls_ = 0;
  else
    RenderNow();
  // What was drawn stays readable for tests until the next frame's text replaces it.
  std::swap(lastText_, text_);
  std::swap(lastRects_, rects_);
  // After the swap these hold the frame before last; clearing keeps their capacity for the next
  // frame's queue. RenderNow called directly does not get here, so its overlay stays queued.
  text_.clear();
  rects_.clear();
  layer_ = 0;
  fontPath_.clear();
}

void RenderSystem::FrameEnd() {}

}  // namespace engine
