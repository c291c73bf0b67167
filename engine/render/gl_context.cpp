/*
 * Opens the OpenGL 3.3 core context the renderer draws with, either in a GLFW window or offscreen.
 * Offscreen tries surfaceless EGL first and falls back to a hidden GLFW window when an X display
 * is named. Each route returns with its context current on the calling thread, and the returned
 * object owns that context and shuts its library down when destroyed. A visible window also feeds
 * keyboard, mouse, focus and minimise events to Input and Runtime through callbacks that run while
 * events are polled.
 */
#include "engine/render/gl_context.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLFW/glfw3.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// The display loads Mesa's driver (a *_dri.so) and unloads it when it ends; the driver leaves
// allocations that only its own globals point at, so unloading it turns them into leaks in
// every leak check. Kept loaded for the life of the process instead: a later context reuses it.
void KeepGlDriversLoaded() {
  // Has to run once a context exists, because the driver is not loaded before that. Names are
  // gathered first so that dlopen is not called from inside the loader's own walk.
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        // Zero continues the walk to the next loaded object.
        return 0;
      },
      &drivers);
  // NOLOAD touches only what is already loaded, and NODELETE marks it to stay. The handles are
  // dropped on purpose, as nothing is to be closed.
  for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Keys without a counterpart give None, which the key callback drops.
KeyCode MapKey(int k) {
  // Letters, digits and function keys are mapped by offset: GLFW_KEY_C is 2 past A and becomes
  // KeyCode::A + 2. KeyCode must therefore keep these runs unbroken and in the same order.
  if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - GLFW_KEY_A));
  if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - GLFW_KEY_0));
  if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - GLFW_KEY_F1));
  switch (k) {
    case GLFW_KEY_SPACE: return KeyCode::Space;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return KeyCode::Return;
    case GLFW_KEY_ESCAPE: return KeyCode::Escape;
    case GLFW_KEY_BACKSPACE: return KeyCode::Backspace;
    case GLFW_KEY_TAB: return KeyCode::Tab;
    case GLFW_KEY_UP: return KeyCode::UpArrow;
    case GLFW_KEY_DOWN: return KeyCode::DownArrow;
    case GLFW_KEY_LEFT: return KeyCode::LeftArrow;
    case GLFW_KEY_RIGHT: return KeyCode::RightArrow;
    case GLFW_KEY_LEFT_SHIFT: return KeyCode::LeftShift;
    case GLFW_KEY_RIGHT_SHIFT: return KeyCode::RightShift;
    case GLFW_KEY_LEFT_CONTROL: return KeyCode::LeftControl;
    case GLFW_KEY_RIGHT_CONTROL: return KeyCode::RightControl;
    case GLFW_KEY_LEFT_ALT: return KeyCode::LeftAlt;
    case GLFW_KEY_RIGHT_ALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

// True between a successful glfwInit and the next glfwTerminate. Each place that terminates must
// clear it, or the next InitGlfw would skip the start.
bool g_glfwUp = false;
void GlfwError(int code, const char* text) {
  Log::Warning("GLFW error " + std::to_string(code) + ": " + (text ? text : ""));
}
bool InitGlfw(std::string& error) {
  if (g_glfwUp) return true;
  // Set before glfwInit, which GLFW allows, so that a failing start is logged too.
  glfwSetErrorCallback(GlfwError);
  if (!glfwInit()) {
    error = "GLFW could not start (no display? set DISPLAY or run under xvfb-run)";
    return false;
  }
  g_glfwUp = true;
  return true;
}

// Owns the window and the GLFW library with it: destroying this object terminates GLFW, which
// would also close any other GLFW window.
class GlfwContext final : public GlContext {
 public:
  GlfwContext(GLFWwindow* w, bool hidden, const RenderConfig& c) : win_(w), hidden_(hidden), config_(c) {
    glfwSetWindowUserPointer(w, this);
    // A hidden window registers no callbacks, so it never feeds input or changes the runtime's
    // focus and pause state.
    if (hidden) return;
    glfwSetKeyCallback(w, [](GLFWwindow*, int key, int, int action, int) {
      // Auto-repeat is dropped, so a held key is fed as one press and one release.
      if (action == GLFW_REPEAT) return;
      KeyCode k = MapKey(key);
      if (k != KeyCode::None) Input::FeedKey(k, action == GLFW_PRESS);
    });
    glfwSetMouseButtonCallback(w, [](GLFWwindow*, int b, int action, int) { Input::FeedMouseButton(b, action == GLFW_PRESS); });
    glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
      int ww, wh;
      glfwGetWindowSize(win, &ww, &wh);
      int fw, fh;
      glfwGetFramebufferSize(win, &fw, &fh);
      // Window coordinates (top-left) to framebuffer pixels from the bottom-left.
      float sx = ww > 0 ? float(fw) / ww : 1.f, sy = wh > 0 ? float(fh) / wh : 1.f;
      // For an 800x600 window with a 1600x1200 framebuffer, the cursor at (100, 50) becomes (200,
      // 1200 - 50 * 2) = (200, 1100). A window of zero size uses a scale of 1 to avoid dividing by
      // zero.
      Input::FeedMousePosition({static_cast<float>(x) * sx, static_cast<float>(fh - y * sy)});
    });
    glfwSetScrollCallback(w, [](GLFWwindow*, double dx, double dy) { Input::FeedScroll({float(dx), float(dy)}); });
    glfwSetWindowFocusCallback(w, [](GLFWwindow*, int focused) {
      if (!focused) Input::FeedFocusLost();
      if (Runtime* rt = Runtime::Current()) rt->SetFocus(focused != 0);
    });
    // Minimised is the desktop's "in the background".
    glfwSetWindowIconifyCallback(w, [](GLFWwindow*, int iconified) {
      // Callbacks can fire while no Runtime exists, hence the null test here and for focus.
      if (Runtime* rt = Runtime::Current()) rt->SetPaused(iconified != 0);
    });
  }
  ~GlfwContext() override {
    glfwDestroyWindow(win_);
    glfwTerminate();
    g_glfwUp = false;
  }
  void Swap() override {
    if (!hidden_) glfwSwapBuffers(win_);
  }
  void PollEvents() override { glfwPollEvents(); }
  bool ShouldClose() const override { return !hidden_ && glfwWindowShouldClose(win_); }
  void FramebufferSize(int& w, int& h) const override {
    // Hidden contexts are drawn into a framebuffer of the renderer's own, so the configured size
    // counts, not the window's.
    if (hidden_) {
      w = config_.width;
      h = config_.height;
      return;
    }
    glfwGetFramebufferSize(win_, &w, &h);
  }
  void SetFullscreen(bool on) override {
    if (hidden_) return;
    if (on) {
      // Position and size are saved before the switch, since they are what leaving fullscreen
      // restores.
      glfwGetWindowPos(win_, &wx_, &wy_);
      glfwGetWindowSize(win_, &ww_, &wh_);
      GLFWmonitor* m = glfwGetPrimaryMonitor();
      const GLFWvidmode* mode = m ? glfwGetVideoMode(m) : nullptr;
      if (!m || !mode) {
        Log::Warning("RenderSystem: no monitor for fullscreen");
        return;
      }
      // Taking the monitor's current mode avoids a change of desktop resolution.
      glfwSetWindowMonitor(win_, m, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
      // A window that was opened fullscreen has no saved size (0), so the configured one is used.
      // The refresh rate is ignored without a monitor.
      glfwSetWindowMonitor(win_, nullptr, wx_, wy_, ww_ > 0 ? ww_ : config_.width, wh_ > 0 ? wh_ : config_.height, 0);
    }
  }
  bool offscreen() const override { return hidden_; }
  const char* kind() const override { return hidden_ ? "hidden GLFW window" : "GLFW window"; }

 private:
  GLFWwindow* win_;
  bool hidden_;
  RenderConfig config_;
  int wx_ = 0, wy_ = 0, ww_ = 0, wh_ = 0;
};

// `probe`: learn the renderer first (below) before giving a visible window its samples.
GLFWwindow* MakeGlfwWindow(const RenderConfig& c, bool visible, std::string& error, int samples = 4,
                           bool probe = false) {
  if (!InitGlfw(error)) return nullptr;
  // Hints persist between calls, so they are reset before each window, including the second one
  // after a probe.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, visible && !probe ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, c.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  glfwWindowHint(GLFW_SAMPLES, visible && samples > 0 && !probe ? samples : 0);
  GLFWmonitor* mon = nullptr;
  int w = c.width, h = c.height;
  if (visible && c.fullscreen) {
    mon = glfwGetPrimaryMonitor();
    // Fullscreen uses the monitor's current size in place of the configured one; without a monitor
    // or a mode the configured size stays.
    if (const GLFWvidmode* mode = mon ? glfwGetVideoMode(mon) : nullptr) {
      w = mode->width;
      h = mode->height;
    }
  }
  GLFWwindow* win = glfwCreateWindow(w, h, c.title.c_str(), mon, nullptr);
  if (!win) {
    error = "GLFW could not open an OpenGL 3.3 core window";
    // Undoes InitGlfw so that a later attempt starts afresh.
    glfwTerminate();
    g_glfwUp = false;
    return nullptr;
  }
  glfwMakeContextCurrent(win);
  // Done for the probe window as well, so the driver stays loaded when that window is destroyed
  // and opened again.
  KeepGlDriversLoaded();
  if (probe) {
    // A rasteriser on the CPU pays for every sample on every pixel (a third of the frame at
    // 1280x720 on llvmpipe), and its multisampled buffers are tens of megabytes at that size.
    // The renderer is only known once a context exists, so the window is first opened hidden
    // and without samples: on software it is simply shown; otherwise it is opened again with
    // the samples.
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, which needs the context made current above. If the lookup or the
    // string is null, the renderer counts as hardware.
    auto getString = reinterpret_cast<GetString>(glfwGetProcAddress("glGetString"));
    const unsigned char* r = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (IsSoftwareRenderer(r ? reinterpret_cast<const char*>(r) : "")) {
      glfwShowWindow(win);
    } else {
      // The context is released before its window is destroyed. The second call passes probe =
      // false, so this goes only one level deep.
      glfwMakeContextCurrent(nullptr);
      glfwDestroyWindow(win);
      return MakeGlfwWindow(c, visible, error, samples, false);
    }
  }
  // Applies to the current context, so it has to follow glfwMakeContextCurrent. Hidden windows
  // never wait for the display.
  glfwSwapInterval(visible && c.vsync ? 1 : 0);
  return win;
}

// Owns a display and a context that has no surface, so there is no default framebuffer to draw
// into and the size is simply the configured one.
class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay d, EGLContext ctx, const RenderConfig& c) : dpy_(d), ctx_(ctx), config_(c) {}
  ~EglContext() override {
    // The context is unbound first, because EGL puts off destroying one that is still current.
    eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy_, ctx_);
    eglTerminate(dpy_);
    // The thread's EGL state (the dispatch library's, kept per thread) goes only with this.
    eglReleaseThread();
  }
  void FramebufferSize(int& w, int& h) const override {
    w = config_.width;
    h = config_.height;
  }
  bool offscreen() const override { return true; }
  const char* kind() const override { return "EGL surfaceless"; }

 private:
  EGLDisplay dpy_;
  EGLContext ctx_;
  RenderConfig config_;
};

// Returns null with `error` set if a step fails; from eglInitialize on, each failure undoes the
// steps that had succeeded.
std::unique_ptr<GlContext> MakeEgl(const RenderConfig& c, std::string& error) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no eglGetPlatformDisplayEXT";
    return nullptr;
  }
  EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) {
    error = "EGL has no surfaceless platform";
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) {
    error = "eglInitialize failed";
    return nullptr;
  }
  // EGL creates OpenGL ES contexts by default, so desktop OpenGL must be chosen before
  // eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    eglTerminate(dpy);
    error = "EGL cannot bind desktop OpenGL";
    return nullptr;
  }
  // Surfaceless displays offer pbuffer configs only (the default asks for window ones); without
  // any, a config-less context still works where EGL_KHR_no_config_context exists.
  const EGLint cfgAttr[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  // A call that succeeds but finds nothing leaves n at 0, so both are tested.
  if (!eglChooseConfig(dpy, cfgAttr, &cfg, 1, &n) || n < 1) cfg = nullptr;
  const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, ctxAttr);
  if (ctx == EGL_NO_CONTEXT) {
    eglTerminate(dpy);
    error = "EGL could not make an OpenGL 3.3 core context";
    return nullptr;
  }
  // Binding without surfaces needs driver support for surfaceless contexts, so it can fail even
  // though the context was created.
  if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(dpy, ctx);
    eglTerminate(dpy);
    error = "EGL could not make the context current without a surface";
    return nullptr;
  }
  KeepGlDriversLoaded();
  return std::make_unique<EglContext>(dpy, ctx, c);
}

}  // namespace

// Looks for known software renderer names anywhere in the string, with case mattering: "llvmpipe
// (LLVM, 256 bits)" matches. Null or an unknown name counts as hardware.
bool IsSoftwareRenderer(const char* renderer) {
  std::string_view r = renderer ? renderer : "";
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (r.find(soft) != std::string_view::npos) return true;
  return false;
}

std::unique_ptr<GlContext> GlContext::CreateWindow(const RenderConfig& c, std::string& error) {
  // HH_MSAA=N asks for N samples whatever the renderer (0 for none), to compare the costs.
  int samples = 4;
  bool chosen = false;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("HH_MSAA"); env && *env) {
    char* end = nullptr;
    long n = std::strtol(env, &end, 10);
    // The whole value must be a number: "8" gives 8 samples, while "8x" stops at the x and is
    // ignored with a warning.
    if (*end == 0 && n >= 0 && n <= 16) {
      samples = static_cast<int>(n);
      chosen = true;
    } else {
      Log::Warning(std::string("RenderSystem: HH_MSAA=") + env + " is not a sample count from 0 to 16; ignored");
    }
  }
  // The probe runs only when the sample count was left at its default. An explicit value, even 0,
  // opens the window once and is used on any renderer.
  GLFWwindow* w = MakeGlfwWindow(c, true, error, samples, !chosen && samples > 0);
  if (!w) return nullptr;
  return std::make_unique<GlfwContext>(w, false, c);
}

// EGL comes first because it needs no display server. Both failure reasons are kept, and `error`
// is written only when neither route works.
std::unique_ptr<GlContext> GlContext::CreateOffscreen(const RenderConfig& c, std::string& error) {
  std::string eglError;
  if (auto ctx = MakeEgl(c, eglError)) return ctx;
  const char* display = std::getenv("DISPLAY");
  // Without DISPLAY the hidden window is not tried, and the message carries EGL's own reason.
  if (!display || !*display) {
    error = "offscreen rendering needs EGL (" + eglError + ") or an X display for a hidden window; neither is available";
    return nullptr;
  }
  std::string glfwError;
  // Not visible, so the window gets no samples, no probe and no vsync.
  GLFWwindow* w = MakeGlfwWindow(c, false, glfwError);
  if (!w) {
    error = "offscreen rendering failed: EGL: " + eglError + "; hidden window: " + glfwError;
    return nullptr;
  }
  return std::make_unique<GlfwContext>(w, true, c);
}

}  // namespace engine
