/*
 * Turns a widget's anchors into a rectangle and answers questions that depend on its ancestors.
 * Activity, interactability and alpha are worked out by walking parent_ up to the root on each
 * call, so a change on a group shows in its whole subtree at once. AddChild sets that link, while
 * searches go the other way, down through children_.
 */
#include "engine/ui/widget.h"

namespace engine {

UiRect RectTransform::Resolve(const UiRect& p) const {
  float x0 = p.x + p.w * anchorMin.x, y0 = p.y + p.h * anchorMin.y;
  float x1 = p.x + p.w * anchorMax.x, y1 = p.y + p.h * anchorMax.y;
  float w = (x1 - x0) + sizeDelta.x, h = (y1 - y0) + sizeDelta.y;
  // The anchors' reference point sits where the pivot falls inside their span.
  float refX = x0 + (x1 - x0) * pivot.x, refY = y0 + (y1 - y0) * pivot.y;
  float px = refX + anchoredPosition.x, py = refY + anchoredPosition.y;
  float sw = w * scale.x, sh = h * scale.y;
  // Subtracting the scaled size times the pivot keeps the pivot point fixed while the scale
  // changes. In a 1280x720 parent at the origin, anchors (0.5, 0.2), size 300x90 and a centred
  // pivot give the point (640, 144) and the rect {490, 99, 300, 90}.
  return {px - sw * pivot.x, py - sh * pivot.y, sw, sh};
}

bool Widget::activeInHierarchy() const {
  for (const Widget* w = this; w; w = w->parent_)
    if (!w->active_) return false;
  return true;
}

Widget* Widget::AddChild(std::unique_ptr<Widget> w) {
  w->parent_ = this;
  children_.push_back(std::move(w));
  return children_.back().get();
}

Widget* Widget::Find(std::string_view childName) {
  if (name == childName) return this;
  for (auto& c : children_)
    if (Widget* f = c->Find(childName)) return f;
  return nullptr;
}

void Widget::SetIsOn(bool on) {
  bool changed = on != isOn;
  isOn = on;
  if (!toggleGraphic.empty())
    for (auto& c : children_)
      if (Widget* g = c->Find(toggleGraphic)) {
        g->SetActive(on);
        break;
      }
  // Fired last, so listeners already see the new state and check mark; the mark is refreshed even
  // when the value is unchanged.
  if (changed) onValueChanged.Invoke(on);
}

bool Widget::IsInteractable() const {
  for (const Widget* w = this; w; w = w->parent_)
    if (!w->interactable) return false;
  return true;
}

float Widget::EffectiveAlpha() const {
  float a = 1;
  for (const Widget* w = this; w; w = w->parent_) a *= w->alpha;
  return a;
}

}  // namespace engine
