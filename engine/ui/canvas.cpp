/*
 * Lays out trees of widgets in screen pixels and turns mouse, touch and scripted input into
 * presses, drags and clicks. UiSystem owns the canvases and keeps one press record per pointer id
 * from PointerDown to PointerUp, so a drag stays with the widget it began on even when the pointer
 * leaves it. Hit tests read the rectangles left by the last layout, so Raycast lays out a canvas
 * before searching it. Canvas units count upwards from the bottom, while screen rectangles and
 * pointer positions count downwards from the top.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"

namespace engine {

namespace {
// The first UiSystem made; it is not owned here, and its destructor clears the pointer.
UiSystem* gInstance = nullptr;
}

Canvas::Canvas(std::string name) : name_(std::move(name)), root_(std::make_unique<Widget>()) {
  root_->name = name_;
  // The root stretches over the whole canvas, so it must not catch pointers itself or it would
  // block the canvases below.
  root_->raycastTarget = false;
  root_->rect.anchorMin = {0, 0};
  root_->rect.anchorMax = {1, 1};
  root_->rect.sizeDelta = {0, 0};
}

float Canvas::ScaleFactor(int sw, int sh) const {
  // Geometric blend of the two ratios, so a canvas matched half way reads the same in a
  // landscape window and in a portrait one of the same area.
  float rw = referenceResolution.x > 0 ? sw / referenceResolution.x : 1;
  float rh = referenceResolution.y > 0 ? sh / referenceResolution.y : 1;
  // Guards the logarithms below, which have no finite value for zero or negative ratios.
  if (rw <= 0 || rh <= 0) return 1;
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Averaging logarithms gives the geometric blend. With width ratio 2, height ratio 1 and a match
  // of 0.5, the scale is the square root of 2, about 1.41, not 1.5.
  return std::exp(std::log(rw) * (1 - m) + std::log(rh) * m);
}

void Canvas::Layout(int sw, int sh) {
  float s = ScaleFactor(sw, sh);
  lastScale_ = s;
  // The screen is measured in canvas units: 1920 by 1080 pixels at scale 2 gives a root area of
  // 960 by 540.
  UiRect screen{0, 0, sw / s, sh / s};
  LayoutWidget(*root_, screen, s, {0, 0}, screen.h);
}

void Canvas::LayoutAt(Vector2 centre, float s) {
  s = std::max(s, 1e-4f);
  lastScale_ = s;
  UiRect panel{0, 0, referenceResolution.x, referenceResolution.y};
  // Works back from the centre to the top left corner. A 100 by 50 canvas at scale 2 centred on
  // (400, 300) starts at (300, 250).
  Vector2 topLeft{centre.x - panel.w * s * 0.5f, centre.y - panel.h * s * 0.5f};
  LayoutWidget(*root_, panel, s, topLeft, panel.h);
}

void Canvas::LayoutWidget(Widget& w, const UiRect& parent, float s, Vector2 origin, float unitsHigh) {
  UiRect r = w.rect.Resolve(parent);
  // Flips the vertical axis while scaling. In a canvas 540 units high at scale 2, a widget 40 high
  // at the bottom gets its top at (540 - 40) * 2 = 1000 and its lower edge at 1080.
  w.screenRect_ = {origin.x + r.x * s, origin.y + (unitsHigh - (r.y + r.h)) * s, r.w * s, r.h * s};
  // Children resolve against the parent's rectangle in units, not pixels, so the parent must be
  // resolved first.
  for (auto& c : w.children_) LayoutWidget(*c, r, s, origin, unitsHigh);
}

// Answers a usable widget even when the layout is wrong, so screens can bind without null checks.
// The root does not count as a match, even if its name and kind fit.
Widget& Canvas::Require(std::string_view widgetName, WidgetKind kind) {
  Widget* w = Find(widgetName);
  std::string path = name_ + "/" + std::string(widgetName);
  if (w && w != root_.get() && w->kind == kind) return *w;
  std::string e = w && w != root_.get() ? "content/ui/" + name_ + ".json: " + path + " is not of the kind the screen needs"
                                        : "content/ui/" + name_ + ".json: " + path + " is missing from the layout";
  Log::Error(e);
  errors.push_back(e);
  standIns_.push_back(std::make_unique<Widget>(kind));
  standIns_.back()->name = std::string(widgetName);
  standIns_.back()->SetActive(false);
  return *standIns_.back();
}

UiSystem::UiSystem() {
  if (gInstance) Log::Error("UiSystem: a second one was made; the first stays the one screens use");
  else gInstance = this;
}

UiSystem::~UiSystem() {
  // A second instance was not registered, so its destruction must leave the first in place.
  if (gInstance == this) gInstance = nullptr;
}

UiSystem* UiSystem::Instance() { return gInstance; }

Canvas* UiSystem::Add(std::unique_ptr<Canvas> c) {
  canvases_.push_back(std::move(c));
  return canvases_.back().get();
}

void UiSystem::Remove(Canvas* c) {
  if (!c) return;
  // Hiding first releases presses that point into this canvas and sends the hidden event while its
  // name still exists; the erase then destroys it.
  if (c->shown()) Show(*c, false);
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [c](auto& p) { return p.get() == c; }),
                  canvases_.end());
}

void UiSystem::LayoutCanvas(Canvas& c) {
  if (!c.worldSpace()) {
    c.Layout(width_, height_);
    return;
  }
  Vector2 pixel;
  float perMetre = 0;
  bool seen = false;
  if (worldProjector) {
    seen = worldProjector(c.worldPosition, pixel, perMetre);
  } else if (Camera* cam = Camera::main()) {
    Vector3 p = cam->WorldToScreenPoint(c.worldPosition);
    // A point at or before the near plane has no usable projection, so the canvas counts as out of
    // view.
    if (p.z > cam->nearClipPlane) {
      // One metre along the camera's up at the same depth gives the scale there.
      Vector3 q = cam->WorldToScreenPoint(c.worldPosition + cam->transform()->up());
      pixel = {p.x, cam->pixelHeight() - p.y};
      perMetre = std::fabs(q.y - p.y);
      seen = true;
    }
  }
  // A scale of zero, infinity or NaN would give meaningless rectangles, so it also counts as out
  // of view. Otherwise 200 pixels per metre with 0.01 metres per unit lays the canvas out at scale
  // 2.
  c.SetInView(seen && perMetre > 0 && std::isfinite(perMetre));
  if (c.inView()) c.LayoutAt(pixel, perMetre * c.worldUnitsPerCanvasUnit);
}

Canvas* UiSystem::FindCanvas(std::string_view name) {
  for (auto& c : canvases_)
    if (c->name() == name) return c.get();
  return nullptr;
}

void UiSystem::Show(Canvas& c, bool shown) {
  // The serial rises even if the canvas is already shown, so showing it again brings it in front
  // of others with the same sort order. The return below then skips the event.
  if (shown) c.showSerial = ++serial_;
  if (c.shown() == shown) return;
  c.SetShown(shown);
  if (!shown) {
    // A hidden screen lets go of whatever it held, so a stick cannot stay pushed.
    for (auto& p : presses_) {
      if (!p.target) continue;
      for (Widget* w = p.target; w; w = w->parent())
        if (w == &c.root()) {
          p.target->pressed = false;
          if (p.target->kind == WidgetKind::Joystick) {
            p.target->joystickValue = {};
            Input::FeedJoystick(p.target->name, {});
          }
          // The record stays with no target until the pointer is released, so further moves and
          // the release do nothing.
          p.target = nullptr;
          break;
        }
    }
  }
  // Bars over characters are not screens: the event log lists screens and popups only.
  if (!c.worldSpace()) screenShown.Invoke(c.name(), shown);
}

// Takes exactly "canvas/widget". The second part is a name searched for within the canvas, not a
// chain of parents, so further slashes are rejected, and the root cannot be reached.
Widget* UiSystem::FindPath(std::string_view path) {
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) return nullptr;
  Canvas* c = FindCanvas(path.substr(0, slash));
  if (!c) return nullptr;
  std::string_view name = path.substr(slash + 1);
  if (name.empty() || name.find('/') != std::string_view::npos) return nullptr;
  Widget* w = c->Find(name);
  return w == &c->root() ? nullptr : w;
}

std::string UiSystem::PathOf(const Widget& w) const {
  const Widget* root = &w;
  while (root->parent()) root = root->parent();
  // Levels in between are left out, giving the same two-part form that FindPath reads.
  return root == &w ? w.name : root->name + "/" + w.name;
}

std::vector<Canvas*> UiSystem::SortedTopFirst() {
  std::vector<Canvas*> out;
  for (auto& c : canvases_)
    if (c->shown()) out.push_back(c.get());
  // Higher sort order comes first, then the most recently shown. Orders 5, 5 and 9 with serials 3,
  // 7 and 1 come out as serials 1, 7, 3.
  std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder > b->sortOrder;
    return a->showSerial > b->showSerial;
  });
  return out;
}

void UiSystem::SetScreenSize(int w, int h) {
  // At least one pixel each way keeps the scale ratios above zero.
  width_ = std::max(1, w);
  height_ = std::max(1, h);
}

// Searches children before the widget itself, in reverse order, so the first hit is the one drawn
// on top. A child is tested even where it sticks out of its parent's rectangle.
Widget* UiSystem::RaycastIn(Widget& w, Vector2 p) {
  if (!w.activeSelf()) return nullptr;
  // A group that does not block lets pointers through its whole subtree; one that is only
  // not interactable still catches them (its buttons look and act disabled).
  if (!w.blocksRaycasts) return nullptr;
  // Later siblings draw over earlier ones, and children over their parent.
  for (auto it = w.children().rbegin(); it != w.children().rend(); ++it)
    if (Widget* hit = RaycastIn(**it, p)) return hit;
  bool catches = w.raycastTarget && w.kind != WidgetKind::Text && w.kind != WidgetKind::Group;
  return catches && w.screenRect().Contains(p) ? &w : nullptr;
}

Widget* UiSystem::Raycast(Vector2 pixel) {
  for (Canvas* c : SortedTopFirst()) {
    if (c->worldSpace()) continue;
    c->Layout(width_, height_);
    if (Widget* hit = RaycastIn(c->root(), pixel)) return hit;
  }
  return nullptr;
}

// Lets an image inside a button act as the button, by climbing to the nearest ancestor that
// handles pointers.
Widget* UiSystem::HandlerOf(Widget* hit) {
  for (Widget* w = hit; w; w = w->parent())
    if (w->kind == WidgetKind::Button || w->kind == WidgetKind::Toggle || w->kind == WidgetKind::DragArea ||
        w->kind == WidgetKind::Joystick)
      return w;
  return nullptr;
}

// The pointer is valid only until a press is added or removed, since the records live in a vector.
UiSystem::Press* UiSystem::FindPress(int id) {
  for (auto& p : presses_)
    if (p.id == id) return &p;
  return nullptr;
}

// A press that hit no handler does not count as captured, though it is recorded.
bool UiSystem::IsPointerCaptured(int id) const {
  for (auto& p : presses_)
    if (p.id == id && p.target) return true;
  return false;
}

void UiSystem::DragJoystick(Widget& j, Vector2 pixel) {
  const UiRect& r = j.screenRect();
  // Half the shorter side is full deflection; the minimum of 1 avoids dividing by zero.
  float radius = std::max(1.0f, std::min(r.w, r.h) * 0.5f);
  Vector2 d = (pixel - r.center()) / radius;
  d.y = -d.y;  // screen rows grow downwards, the stick's forward is up
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  // Limits the length to 1 but keeps the direction. With radius 100, a pointer 50 right of and 150
  // above the centre gives (0.5, 1.5), which shrinks to about (0.32, 0.95).
  if (len > 1) d = d / len;
  j.joystickValue = d;
  Input::FeedJoystick(j.name, d);
}

void UiSystem::PointerDown(int id, Vector2 pixel) {
  if (FindPress(id)) PointerUp(id, pixel);  // a lost release: end the old press first
  Widget* target = HandlerOf(Raycast(pixel));
  // Recorded even without a target, so a finger that lands on empty space cannot grab a widget by
  // sliding onto it.
  presses_.push_back({id, target, pixel, pixel});
  if (!target) return;
  PointerEventData e{id, pixel, pixel, {}};
  switch (target->kind) {
    case WidgetKind::Button:
    // A disabled button still takes the press, but without the flag PointerUp will not click it.
    case WidgetKind::Toggle: target->pressed = target->IsInteractable(); break;
    case WidgetKind::Joystick: DragJoystick(*target, pixel); [[fallthrough]];
    default: target->onPointerDown.Invoke(e); break;
  }
}

void UiSystem::PointerMove(int id, Vector2 pixel) {
  Press* p = FindPress(id);
  if (!p || !p->target) return;
  // The delta is taken before `last` is overwritten; the other way round it would be zero.
  PointerEventData e{id, pixel, p->press, pixel - p->last};
  p->last = pixel;
  Widget* t = p->target;
  if (t->kind == WidgetKind::Button) {
    // A button inside a drag area (an item of a scroll view) hands the press to the area once
    // the pointer has clearly moved: the player meant to drag, not to press.
    Vector2 d = pixel - p->press;
    Widget* area = t->parent();
    while (area && area->kind != WidgetKind::DragArea) area = area->parent();
    // Comparing squares avoids a square root. Only buttons are handed over; a toggle keeps its
    // press.
    if (area && d.x * d.x + d.y * d.y > DRAG_THRESHOLD_PX * DRAG_THRESHOLD_PX) {
      t->pressed = false;
      p->target = t = area;
      // The area is told the original press point, then gets this same move as its first drag
      // below, and later the release.
      area->onPointerDown.Invoke({id, p->press, p->press, {}});
    }
  }
  if (t->kind == WidgetKind::Joystick) DragJoystick(*t, pixel);
  if (t->kind != WidgetKind::Button && t->kind != WidgetKind::Toggle) t->onDrag.Invoke(e);
}

void UiSystem::PointerUp(int id, Vector2 pixel) {
  auto it = std::find_if(presses_.begin(), presses_.end(), [id](const Press& p) { return p.id == id; });
  if (it == presses_.end()) return;
  // Copied and erased before any handler runs, so a handler that hides the screen or starts
  // another press finds this one already over.
  Press p = *it;
  presses_.erase(it);
  Widget* t = p.target;
  if (!t) return;
  PointerEventData e{id, pixel, p.press, pixel - p.last};
  if (t->kind == WidgetKind::Button || t->kind == WidgetKind::Toggle) {
    bool wasPressed = t->pressed;
    t->pressed = false;
    // A click needs the release over the same button, still interactable and shown.
    if (wasPressed && t->IsInteractable() && t->activeInHierarchy() && HandlerOf(Raycast(pixel)) == t) {
      // The toggle flips before the click event, so click handlers read the new state.
      if (t->kind == WidgetKind::Toggle) t->SetIsOn(!t->isOn);
      t->onClick.Invoke();
    }
    return;
  }
  if (t->kind == WidgetKind::Joystick) {
    t->joystickValue = {};
    Input::FeedJoystick(t->name, {});
  }
  t->onPointerUp.Invoke(e);
}

// Sends a real press and release at the widget's centre and reports what came of it. The target
// must itself be the handler: the path of a label inside a button answers Covered, because the
// button takes the tap.
UiSystem::TapResult UiSystem::Tap(std::string_view path, std::string* coveredBy) {
  Widget* w = FindPath(path);
  if (!w) return TapResult::Unknown;
  Canvas* c = FindCanvas(path.substr(0, path.find('/')));
  if (!c || !c->shown() || !w->activeInHierarchy() || c->worldSpace()) return TapResult::Hidden;
  c->Layout(width_, height_);
  Vector2 at = w->screenRect().center();
  Widget* hit = Raycast(at);
  Widget* handler = HandlerOf(hit);
  bool covered = handler != w;
  if (covered && coveredBy) *coveredBy = hit ? PathOf(*hit) : std::string("nothing");
  bool clicked = false;
  // This extra listener is how the tap learns whether the click really happened.
  auto sub = w->onClick.Subscribe([&clicked] { clicked = true; });
  // Scripted taps use their own pointer id, so they never end a press the mouse holds.
  constexpr int TAP_POINTER = -1;
  // Sent even when covered, so whatever lies on top reacts as it would to a finger.
  PointerDown(TAP_POINTER, at);
  PointerUp(TAP_POINTER, at);
  if (covered) return TapResult::Covered;
  if ((w->kind == WidgetKind::Button || w->kind == WidgetKind::Toggle) && !clicked) return TapResult::NotInteractable;
  return TapResult::Clicked;
}

void UiSystem::ProcessInput() {
  Vector3 m = Input::mousePosition();
  // Input positions count up from the bottom, so both mouse and touches are flipped to match the
  // screen rectangles.
  Vector2 mouse{m.x, height_ - m.y};
  if (Input::GetMouseButtonDown(0)) PointerDown(0, mouse);
  else if (Input::GetMouseButton(0)) PointerMove(0, mouse);
  // Tested apart from the branches above, so a press and release within one frame still make a
  // click.
  if (Input::GetMouseButtonUp(0)) PointerUp(0, mouse);
  for (int i = 0; i < Input::touchCount(); ++i) {
    Touch t = Input::GetTouch(i);
    if (t.fingerId == 0) continue;  // the mouse, handled above
    Vector2 p{t.position.x, height_ - t.position.y};
    switch (t.phase) {
      case TouchPhase::Began: PointerDown(t.fingerId, p); break;
      case TouchPhase::Moved: PointerMove(t.fingerId, p); break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: PointerUp(t.fingerId, p); break;
      default: break;
    }
  }
}

}  // namespace engine
