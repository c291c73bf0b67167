/*
 * Turns drags over a screen area into a speed measured in screen widths and heights per second.
 * Pointer events and ScriptedDrag add pixels to moved_; Tick spends that sum and publishes the
 * result in the static delta, so it should run once per frame.
 */
#include "game/ui/rotation_joystick.h"

namespace game {

engine::Vector2 RotationJoystick::delta;
bool RotationJoystick::isPointerDown = false;
RotationJoystick* RotationJoystick::Instance = nullptr;

RotationJoystick::RotationJoystick() { Instance = this; }

RotationJoystick::~RotationJoystick() {
  // An older instance must not clear the statics once a newer one has taken over.
  if (Instance != this) return;
  Instance = nullptr;
  delta = {};
  isPointerDown = false;
}

void RotationJoystick::Bind(engine::Widget& area) {
  subs_.clear();
  subs_.push_back(area.onPointerDown.Subscribe([this](const engine::PointerEventData& e) {
    if (isPointerDown) return;  // a second finger on the area does not take it over
    isPointerDown = true;
    pointerId = fingerId = e.pointerId;
    moved_ = {};
  }));
  subs_.push_back(area.onDrag.Subscribe([this](const engine::PointerEventData& e) {
    // The vertical drag is negated here, while ScriptedDrag adds its pixels unchanged.
    if (isPointerDown && e.pointerId == pointerId) moved_ += engine::Vector2{e.delta.x, -e.delta.y};
  }));
  subs_.push_back(area.onPointerUp.Subscribe([this](const engine::PointerEventData& e) {
    // The release of a finger that does not own the press is ignored.
    if (e.pointerId != pointerId) return;
    isPointerDown = false;
    delta = {};
    moved_ = {};
  }));
}

void RotationJoystick::SetShown(bool shown) {
  // Hiding the area drops its press without a release; showing it starts clean.
  shown_ = shown;
  isPointerDown = false;
  delta = {};
  moved_ = {};
  scripted_ = scriptedLast_ = false;
}

void RotationJoystick::ScriptedDrag(engine::Vector2 pixels) {
  moved_ += pixels;
  scripted_ = true;
}

void RotationJoystick::Tick(float dt, int w, int h) {
  bool scripted = scripted_;
  scripted_ = false;
  if (!isPointerDown && !scripted) {
    // The scripted finger lifted after its one frame.
    if (scriptedLast_) delta = {};
    scriptedLast_ = false;
    moved_ = {};
    return;
  }
  scriptedLast_ = scripted;
  engine::Vector2 speed;
  // Dragging 96 pixels in 0.02 s across a width of 1920 gives 2.5 widths per second. The guards
  // avoid dividing by zero.
  if ((moved_.x != 0 || moved_.y != 0) && dt > 0 && w > 0 && h > 0) speed = {moved_.x / dt / w, moved_.y / dt / h};
  // Slower movement counts as none, and its pixels are dropped rather than carried into the next
  // frame.
  delta = speed.magnitude() >= MIN_SPEED ? speed : engine::Vector2{};
  moved_ = {};
}

}  // namespace game
