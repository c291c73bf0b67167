/*
 * Collects input events as they arrive and turns them, once a frame, into a stable picture that
 * the queries read. The Feed functions write only the raw and fed members of one shared state;
 * NewFrame copies these into the frame's view, clears the one-shot parts and derives touches,
 * drags, look and the movement stick. A query therefore gives the same answer throughout a frame,
 * and a fed event stays invisible until the next NewFrame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Counts the None slot too, so enum values index the bitsets directly.
constexpr int KEY_COUNT = static_cast<int>(KeyCode::Count);
constexpr int BUTTON_COUNT = 3;

// One finger from touch to removal. FeedTouch sets the pending flags, NewFrame reports them one a
// frame, began before end, and then marks the record ended. The record stays until the next frame,
// unless the same id touches again first and replaces it.
struct FingerRecord {
  int id = 0;
  Vector2 position;       ///< latest fed position
  Vector2 framePosition;  ///< position at the last frame
  bool down = false;
  bool beganPending = false;
  bool endPending = false;
  bool cancelPending = false;
  bool ended = false;      ///< reported its end; removed at the next frame
  float lastChange = 0;
};

struct ScriptedStick {
  std::string name;
  Vector2 value;
};

// Three layers: raw is the latest device state, fed holds the edges and sums since the last frame,
// and the unprefixed members are what the queries return. Keeping edges apart from the raw state
// is what stops a press and release between two frames from being lost.
struct InputState {
  // Keys: what was fed since the last frame, and this frame's view.
  std::bitset<KEY_COUNT> rawHeld, fedDown, fedUp;
  std::bitset<KEY_COUNT> held, down, up;
  std::array<bool, BUTTON_COUNT> rawButton{}, fedButtonDown{}, fedButtonUp{};
  std::array<bool, BUTTON_COUNT> button{}, buttonDown{}, buttonUp{};
  Vector2 rawMouse, mouse, lastFrameMouse, mouseDelta;
  Vector2 fedScroll, scroll;
  Vector2 fedLook, look;
  bool fedRelease = false, released = false;
  // The primary pointer's travel since it went down, for telling a tap from a drag.
  Vector2 pressPosition;
  bool pressDragged = false;  ///< went past DRAG_THRESHOLD_PIXELS since its press
  bool dragged = false;       ///< this frame's answer
  float now = 0, mouseTouchChange = 0;
  std::vector<FingerRecord> fingers;  ///< sorted by id
  std::vector<Touch> touches;         ///< this frame's, mouse first
  std::vector<ScriptedStick> scripted;
  VirtualJoystick movement{"Movement", {}, false};
  std::vector<VirtualJoystick> otherSticks;
};

// Built on first use, so feeding or querying works before any explicit setup.
InputState& S() {
  static InputState s;
  return s;
}

// Gives -1 for None and for values outside the enum, so callers can test the sign before indexing
// a bitset.
int KeyIndex(KeyCode k) {
  int i = static_cast<int>(k);
  return (i > 0 && i < KEY_COUNT) ? i : -1;
}

// Shortens along the same direction: (3, 4) has length 5 and becomes (0.6, 0.8), while anything
// inside the disc is left as it is.
Vector2 ClampToDisc(Vector2 v) {
  float m = v.magnitude();
  return m > 1.0f ? v / m : v;
}

}  // namespace

bool Input::GetKey(KeyCode k) { int i = KeyIndex(k); return i >= 0 && S().held[i]; }
bool Input::GetKeyDown(KeyCode k) { int i = KeyIndex(k); return i >= 0 && S().down[i]; }
bool Input::GetKeyUp(KeyCode k) { int i = KeyIndex(k); return i >= 0 && S().up[i]; }
bool Input::anyKey() {
  auto& s = S();
  return s.held.any() || s.button[0] || s.button[1] || s.button[2];
}
bool Input::anyKeyDown() {
  auto& s = S();
  return s.down.any() || s.buttonDown[0] || s.buttonDown[1] || s.buttonDown[2];
}
bool Input::GetMouseButton(int b) { return b >= 0 && b < BUTTON_COUNT && S().button[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < BUTTON_COUNT && S().buttonDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < BUTTON_COUNT && S().buttonUp[b]; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  auto& t = S().touches;
  if (i < 0 || i >= static_cast<int>(t.size())) {
    Log::Error("Input.GetTouch: index " + std::to_string(i) + " is out of range (touchCount " +
               std::to_string(t.size()) + ")");
    return {};
  }
  return t[i];
}
bool Input::primaryPointerReleased() { return S().released; }
bool Input::primaryPointerDragged() { return S().dragged; }

// Apart from "Movement", the result can point into a vector that FeedJoystick may grow, so read it
// at once rather than keep the reference. An unknown name shares one static stick that never
// moves.
const VirtualJoystick& Input::GetJoystick(std::string_view name) {
  auto& s = S();
  if (name == "Movement") return s.movement;
  for (auto& j : s.otherSticks)
    if (j.name == name) return j;
  static const VirtualJoystick still{};
  return still;
}
Vector2 Input::lookDelta() { return S().look; }

// An edge is recorded only when the raw state changes, so repeated presses from a held key give a
// single down. A press and release before the next frame leaves both edges set with the key not
// held: GetKeyDown and GetKeyUp are then both true while GetKey is false.
void Input::FeedKey(KeyCode k, bool pressed) {
  int i = KeyIndex(k);
  if (i < 0) return;
  auto& s = S();
  if (pressed && !s.rawHeld[i]) s.fedDown[i] = true;
  if (!pressed && s.rawHeld[i]) s.fedUp[i] = true;
  s.rawHeld[i] = pressed;
}

void Input::FeedMouseButton(int b, bool pressed) {
  if (b < 0 || b >= BUTTON_COUNT) return;
  auto& s = S();
  if (pressed && !s.rawButton[b]) s.fedButtonDown[b] = true;
  if (!pressed && s.rawButton[b]) s.fedButtonUp[b] = true;
  s.rawButton[b] = pressed;
}

void Input::FeedMousePosition(Vector2 p) { S().rawMouse = p; }
void Input::FeedScroll(Vector2 d) { S().fedScroll += d; }

void Input::FeedTouch(int fingerId, Vector2 position, bool down, bool cancel) {
  if (fingerId < 1) {
    Log::Error("Input.FeedTouch: finger ids start at 1 (0 is the mouse), got " + std::to_string(fingerId));
    return;
  }
  auto& f = S().fingers;
  auto it = std::find_if(f.begin(), f.end(), [&](const FingerRecord& r) { return r.id == fingerId; });
  // A record already reported as ended is only waiting for removal, so a new press with its id
  // starts afresh instead of reviving it.
  if (it == f.end() || it->ended) {
    if (!down) return;  // a release of a finger that never touched
    if (it != f.end()) f.erase(it);
    FingerRecord r;
    r.id = fingerId;
    r.position = r.framePosition = position;
    r.down = true;
    r.beganPending = true;
    r.lastChange = S().now;
    // Inserting in id order keeps the lowest id at the front, and NewFrame treats the front finger
    // as the primary one.
    auto at = std::lower_bound(f.begin(), f.end(), fingerId, [](const FingerRecord& a, int id) { return a.id < id; });
    f.insert(at, r);
    return;
  }
  it->position = position;
  if (!down && it->down) {
    it->down = false;
    it->endPending = true;
    it->cancelPending = cancel;
  }
}

void Input::FeedJoystick(std::string_view name, Vector2 value) {
  auto& s = S();
  // Clamped before storing, so NewFrame can copy the value without checking its length.
  value = ClampToDisc(value);
  for (auto& j : s.scripted)
    if (j.name == name) {
      j.value = value;
      return;
    }
  s.scripted.push_back({std::string(name), value});
  // "Movement" has its own member; any other name gets an entry here, once, for GetJoystick to
  // find.
  if (name != "Movement" &&
      std::none_of(s.otherSticks.begin(), s.otherSticks.end(), [&](auto& j) { return j.name == name; }))
    s.otherSticks.push_back({std::string(name), {}, false});
}

void Input::FeedLook(Vector2 d) { S().fedLook += d; }
void Input::FeedRelease() { S().fedRelease = true; }

// Goes through the normal feed path, so the next frame reports proper up edges instead of keys
// silently going dead. Fingers and scripted sticks keep their state.
void Input::FeedFocusLost() {
  auto& s = S();
  for (int i = 1; i < KEY_COUNT; ++i)
    if (s.rawHeld[i]) FeedKey(static_cast<KeyCode>(i), false);
  for (int b = 0; b < BUTTON_COUNT; ++b) FeedMouseButton(b, false);
}

// Order matters here: edges are copied before being cleared, and the mouse is settled before the
// touches, the drag test and the look that read it.
void Input::NewFrame(float now) {
  auto& s = S();
  s.now = now;
  s.down = s.fedDown;
  s.up = s.fedUp;
  s.held = s.rawHeld;
  s.fedDown.reset();
  s.fedUp.reset();
  // Saved before the loop overwrites them; the touch phase and the look drag both need last
  // frame's state.
  bool wasHeld0 = s.button[0], wasDrag = s.button[1];
  for (int b = 0; b < BUTTON_COUNT; ++b) {
    s.buttonDown[b] = s.fedButtonDown[b];
    s.buttonUp[b] = s.fedButtonUp[b];
    s.button[b] = s.rawButton[b];
    s.fedButtonDown[b] = s.fedButtonUp[b] = false;
  }
  s.mouse = s.rawMouse;
  s.mouseDelta = s.mouse - s.lastFrameMouse;
  s.lastFrameMouse = s.mouse;
  s.scroll = s.fedScroll;
  s.fedScroll = {};

  // Touches: the mouse first (as finger 0), then fed fingers.
  s.touches.clear();
  bool mouseTouch = s.button[0] || s.buttonDown[0] || s.buttonUp[0];
  if (mouseTouch) {
    Touch t;
    t.fingerId = 0;
    t.position = s.mouse;
    // If the button was already held last frame, a release and new press in between continue the
    // same touch. A whole click inside one frame reads as Began, since this test comes before the
    // one for a lifted button.
    if (s.buttonDown[0] && !wasHeld0) {
      t.phase = TouchPhase::Began;
      s.mouseTouchChange = now;
    } else if (!s.button[0]) {
      t.phase = TouchPhase::Ended;
      t.deltaPosition = s.mouseDelta;
    } else {
      t.deltaPosition = s.mouseDelta;
      t.phase = (s.mouseDelta == Vector2::zero()) ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    // Measured before the change time moves on. Began has just set that time to now, so its
    // deltaTime is 0; a touch at rest keeps adding up until it moves.
    t.deltaTime = now - s.mouseTouchChange;
    if (t.phase != TouchPhase::Stationary) s.mouseTouchChange = now;
    s.touches.push_back(t);
  }
  // A press starts a new travel; the travel is the farthest point from it, not the path length.
  auto track = [&s](bool pressed, Vector2 at) {
    // For a press at (100, 100), a move to (109, 100) is 9 pixels and still a tap; (100, 111) is
    // 11 and makes it a drag. The flag then stays set until the next press, even if the pointer
    // comes back.
    if (pressed) {
      s.pressPosition = at;
      s.pressDragged = false;
    }
    if ((at - s.pressPosition).magnitude() > DRAG_THRESHOLD_PIXELS) s.pressDragged = true;
    s.dragged = s.pressDragged;
  };
  // Stays false in a frame without a pointer, although pressDragged may still hold the last
  // press's result.
  s.dragged = false;
  if (mouseTouch) track(s.buttonDown[0] && !wasHeld0, s.mouse);
  bool fingerReleased = false;
  // Removed one frame late, so that the game had a full frame to see the final phase.
  s.fingers.erase(std::remove_if(s.fingers.begin(), s.fingers.end(), [](auto& r) { return r.ended; }),
                  s.fingers.end());
  for (auto& r : s.fingers) {
    Touch t;
    t.fingerId = r.id;
    t.position = r.position;
    t.deltaPosition = r.position - r.framePosition;
    t.deltaTime = now - r.lastChange;
    // Only the lowest finger drives the drag test, and the mouse touch takes precedence over it.
    if (&r == &s.fingers.front() && !mouseTouch) track(r.beganPending, r.position);
    // Tested before the end flag: a finger that touched and lifted between two frames reports
    // Began now and its end in the next frame.
    if (r.beganPending) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = {};
      r.beganPending = false;
    } else if (r.endPending) {
      t.phase = r.cancelPending ? TouchPhase::Canceled : TouchPhase::Ended;
      r.ended = true;
      if (&r == &s.fingers.front() && !mouseTouch) fingerReleased = true;
    } else {
      t.phase = (t.deltaPosition == Vector2::zero()) ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    if (t.phase != TouchPhase::Stationary) r.lastChange = now;
    r.framePosition = r.position;
    s.touches.push_back(t);
  }

  s.released = s.fedRelease || s.buttonUp[0] || fingerReleased;
  s.fedRelease = false;

  // Look: a right-button drag anywhere, plus what scripts fed. The left button is the touch
  // screen's finger: it looks only through the look area, so a drag on the joystick or a
  // button never turns the view.
  s.look = s.fedLook;
  s.fedLook = {};
  // Both frames must have the button held, so the jump to the press point does not turn the view.
  if (wasDrag && s.button[1]) s.look += s.mouseDelta;

  // Movement stick from WASD / arrows; a scripted value wins while it is not zero.
  auto key = [&](KeyCode a, KeyCode b) { return s.held[static_cast<int>(a)] || s.held[static_cast<int>(b)]; };
  Vector2 v((key(KeyCode::D, KeyCode::RightArrow) ? 1.f : 0.f) - (key(KeyCode::A, KeyCode::LeftArrow) ? 1.f : 0.f),
            (key(KeyCode::W, KeyCode::UpArrow) ? 1.f : 0.f) - (key(KeyCode::S, KeyCode::DownArrow) ? 1.f : 0.f));
  // W and D together give (1, 1), which becomes about (0.71, 0.71), so diagonals are no faster.
  // Opposite keys have already cancelled to 0.
  v = v.sqrMagnitude() > 1.0f ? v.normalized() : v;
  for (auto& j : s.scripted) {
    if (j.name == "Movement") {
      // A zero value is skipped, which hands the stick back to the keys.
      if (j.value != Vector2::zero()) v = j.value;
    } else {
      for (auto& o : s.otherSticks)
        if (o.name == j.name) {
          o.value = j.value;
          o.active = j.value != Vector2::zero();
        }
    }
  }
  s.movement.value = v;
  s.movement.active = v != Vector2::zero();
}

// Also drops registered stick names and fingers still down.
void Input::Reset() { S() = InputState{}; }

const char* KeyCodeName(KeyCode k) {
  // Indexed by enum value, so the order must follow KeyCode. The assert catches a missing or extra
  // name but not two swapped ones.
  static const char* const names[] = {
      "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
      "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6",
      "Alpha7", "Alpha8", "Alpha9", "Space", "Return", "Escape", "Backspace", "Tab", "UpArrow", "DownArrow",
      "LeftArrow", "RightArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
      "RightAlt", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  static_assert(sizeof(names) / sizeof(names[0]) == KEY_COUNT);
  int i = static_cast<int>(k);
  return (i >= 0 && i < KEY_COUNT) ? names[i] : "Unknown";
}

}  // namespace engine
