#pragma once
// Widgets of a canvas: a tree of named rectangles, each one of a few kinds (a plain group, an
// image, a text, a button, a toggle, a drag area, the on-screen joystick).
//
// Coordinates are canvas units with the origin at the bottom-left and y up, as anchors and
// anchored positions are written in the layouts; the canvas turns them into pixels.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/math.h"
#include "engine/render/font.h"

namespace engine {

/// A rectangle in canvas units (origin bottom-left) or in pixels (origin top-left), as named.
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vector2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

struct RectTransform {
  Vector2 anchorMin{0.5f, 0.5f};  ///< fraction of the parent, bottom-left corner [Limit: 0..1]
  Vector2 anchorMax{0.5f, 0.5f};  ///< fraction of the parent, top-right corner [Limit: 0..1]
  Vector2 pivot{0.5f, 0.5f};      ///< fraction of the own rect that anchoredPosition places
  Vector2 anchoredPosition;       ///< canvas units from the anchors' reference point to the pivot
  Vector2 sizeDelta{100, 100};    ///< canvas units added to the anchors' span
  Vector2 scale{1, 1};            ///< about the pivot (punch tweens)

  /// The rect in the parent's space (canvas units, origin bottom-left).
  UiRect Resolve(const UiRect& parent) const;
};

enum class WidgetKind { Group, Image, Text, Button, DragArea, Joystick, Toggle };
/// Radial fills sweep clockwise from the top (counter-clockwise with fillFromEnd).
enum class FillMethod { None, Horizontal, Vertical, Radial };
enum class VerticalAlignment { Top, Middle, Bottom };

struct PointerEventData {
  int pointerId = 0;         ///< 0 is the mouse or a scripted tap; touches from 1
  Vector2 position;          ///< pixels, origin top-left
  Vector2 pressPosition;     ///< where it went down
  Vector2 delta;             ///< pixels since the last event
};

class Canvas;
class Texture2D;

class Widget {
 public:
  explicit Widget(WidgetKind k = WidgetKind::Group) : kind(k) {}
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  WidgetKind kind;
  std::string name;
  RectTransform rect;
  /// The widget's own flag; it shows only while every parent's is set too.
  void SetActive(bool a) { active_ = a; }
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;

  // Image (also a button's face).
  Color color = Color::white();
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;     ///< [Limit: 0..1]
  bool fillFromEnd = false;  ///< fills from the right or the top; radial: counter-clockwise
  bool raycastTarget = true;  ///< images and buttons catch pointers; texts never do
  /// An image's picture (tinted by `color`), stretched over its rect; none draws the colour alone.
  std::shared_ptr<Texture2D> texture;

  // Text.
  std::string text;
  int fontSize = 28;           ///< canvas units [Limit: 4..256]
  std::string font;            ///< "" the default font, "icons" the icon font
  TextAlignment alignment = TextAlignment::Center;
  VerticalAlignment verticalAlignment = VerticalAlignment::Middle;
  bool wrap = false;
  bool bestFit = false;        ///< shrinks the size (down to bestFitMin) until the text fits its rect
  int bestFitMin = 10;

  // Canvas group: its alpha multiplies every colour below; when it neither blocks nor is
  // interactable, pointers pass through the whole subtree.
  float alpha = 1;                 ///< [Limit: 0..1]
  bool interactable = true;        ///< buttons below react (also a button's own flag)
  bool blocksRaycasts = true;

  // Button looks.
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};   ///< multiplies `color` while held
  Color disabledColor{0.55f, 0.55f, 0.55f, 0.7f};  ///< multiplies `color` while not interactable
  bool pressed = false;

  // Toggle: a button that flips `isOn` on each click; the child named `toggleGraphic` (the
  // check mark) is shown exactly while it is on.
  bool isOn = false;
  std::string toggleGraphic;
  /// Sets the state and the graphic; `onValueChanged` fires on a real change only.
  void SetIsOn(bool on);
  Event<bool> onValueChanged;

  // Joystick: the stick's value in the unit disc, fed to Input under `name` while held.
  Vector2 joystickValue;
  float joystickRadius = 80;  ///< canvas units of travel for a full value [Limit: > 0]

  Event<> onClick;
  Event<const PointerEventData&> onPointerDown, onPointerUp, onDrag;

  Widget* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Widget>>& children() const { return children_; }
  Widget* AddChild(std::unique_ptr<Widget> w);
  /// Depth-first search of the subtree (itself included), inactive widgets included.
  Widget* Find(std::string_view childName);
  /// Buttons react to pointers only when they and every group above them are interactable.
  bool IsInteractable() const;
  float EffectiveAlpha() const;

  /// Pixels, origin top-left, as last laid out by the canvas.
  const UiRect& screenRect() const { return screenRect_; }

 private:
  friend class Canvas;
  bool active_ = true;
  Widget* parent_ = nullptr;
  std::vector<std::unique_ptr<Widget>> children_;
  UiRect screenRect_;
};

}  // namespace engine
