#pragma once
// Keyboard, mouse, touch and the desktop virtual joystick, as the game asks for them.
//
// A pure state machine: window backends and scripted runs call the Feed functions between
// frames, and NewFrame (called by the render system's FrameStart) turns what was fed into this
// frame's held / down / up state. Nothing here needs a window.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class KeyCode {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;              ///< stable id while the finger is down [Limit: >= 0]
  Vector2 position;              ///< pixels, origin bottom-left
  Vector2 deltaPosition;         ///< pixels moved since the last frame
  float deltaTime = 0;           ///< seconds since the last change [Limit: >= 0]
  TouchPhase phase = TouchPhase::Began;  ///< this frame's phase
};

/// A stick the game reads as a value in the unit disc.
struct VirtualJoystick {
  std::string name;   ///< "Movement" for the desktop WASD / arrows mapping
  Vector2 value;      ///< x right, y forward; each in [-1, 1], length <= 1
  bool active = false;  ///< some input is moving the stick this frame
};

class Input {
 public:
  // Queries for the current frame.
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool anyKey();
  static bool anyKeyDown();
  /// Mouse buttons 0 (left), 1 (right), 2 (middle); other indices read false.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Pixels, origin bottom-left (z = 0).
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();
  /// Fed touches plus the mouse as touch 0 while the left button is held (and on its release frame).
  static int touchCount();
  /// Touch `i` of [0, touchCount()); out of range gives a default touch and logs an error.
  static Touch GetTouch(int i);
  /// The primary pointer (left mouse / touch 0 / a scripted release) let go this frame.
  static bool primaryPointerReleased();
  /// The primary pointer, held or let go this frame, has moved more than DRAG_THRESHOLD_PIXELS
  /// from where it went down: a drag, not a tap. False for a scripted release.
  static bool primaryPointerDragged();
  /// Travel from the press point that makes a press a drag, pixels.
  static constexpr float DRAG_THRESHOLD_PIXELS = 10.0f;
  /// A stick by name; an unknown name reads as a still stick.
  static const VirtualJoystick& GetJoystick(std::string_view name);
  /// Look input this frame in pixels: a right-button mouse drag plus fed look (the left button
  /// is a touch, read by the look area).
  static Vector2 lookDelta();

  // Feeding (window backends, scripted runs, tests). Applied at the next NewFrame.
  static void FeedKey(KeyCode k, bool pressed);
  static void FeedMouseButton(int button, bool pressed);
  /// Pixels, origin bottom-left.
  static void FeedMousePosition(Vector2 p);
  static void FeedScroll(Vector2 delta);
  /// A finger event; fingerId >= 1 (0 is the mouse). Pressed=false ends it; cancel cancels it.
  static void FeedTouch(int fingerId, Vector2 position, bool down, bool cancel = false);
  /// Holds a scripted stick value (clamped to the unit disc) until fed again; zero lets go.
  static void FeedJoystick(std::string_view name, Vector2 value);
  /// Adds look delta (pixels) to the next frame.
  static void FeedLook(Vector2 delta);
  /// Reports a primary pointer release on the next frame.
  static void FeedRelease();
  /// Window focus lost: every held key and button is released.
  static void FeedFocusLost();

  /// Starts a frame: applies what was fed since the last call. `now` is unscaled seconds.
  static void NewFrame(float now);
  /// Forgets every state (tests, a new runtime).
  static void Reset();
};

const char* KeyCodeName(KeyCode k);

}  // namespace engine
