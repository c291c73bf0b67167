#include "game/level_objects/tracker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "game/level_objects/intersection.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

Tracker::Placement Tracker::Layout(Vector3 v, Vector2 screen, Vector2 displayPos, Vector2 size, Vector2 arrow,
                                   Vector2 center) {
  Placement out;
  // Behind the camera the projection comes out mirrored through the centre.
  if (v.z < 0) v = {-v.x, -v.y, v.z};
  float lo = -VIEW_MARGIN, hi = 1 + VIEW_MARGIN;
  if (v.x >= lo && v.x <= hi && v.y >= lo && v.y <= hi) return out;
  out.shown = true;
  Vector2 from(v.x * screen.x - displayPos.x, v.y * screen.y - displayPos.y);
  float w = size.x, h = size.y;
  const Vector2 edges[4][2] = {{{w, h}, {0, h}}, {{w, h}, {w, 0}}, {{0, 0}, {0, h}}, {{0, 0}, {w, 0}}};
  Vector2 edge(0, 0);
  bool hit = false;
  for (auto& e : edges)
    if ((hit = Intersection::IsLineIntersection(from, center, e[0], e[1], edge))) break;
  // No edge crossed: a centre outside the area, or a line through a corner lost to rounding.
  // The target's own side is nearer the truth than the area's bottom-left corner.
  if (!hit) edge = from;
  // A display area narrower than the arrow keeps it at the middle rather than past an edge.
  float hx = arrow.x * 0.5f, hy = arrow.y * 0.5f;
  edge.x = w > arrow.x ? std::clamp(edge.x, hx, w - hx) : w * 0.5f;
  edge.y = h > arrow.y ? std::clamp(edge.y, hy, h - hy) : h * 0.5f;
  out.position = edge;
  Vector2 d = center - edge;
  float a = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
  if (a < 0) a += 360;
  out.angle = a - 90;
  return out;
}

void Tracker::Bind(engine::Canvas& canvas, engine::Widget& screenBound, engine::Widget& display, engine::Widget& arrow) {
  canvas_ = &canvas;
  screenBoundRectransform = &screenBound;
  displayRectTransform = &display;
  rectTransform = &arrow;
  drawing_.clear();
  for (auto& c : arrow.children()) drawing_.push_back(c->rect.anchoredPosition);
  arrow.SetActive(false);
}

engine::Camera* Tracker::Camera() const { return mainCamera ? mainCamera : engine::Camera::main(); }

bool Tracker::Areas(Vector2& screen, Vector2& displayPos, Vector2& displaySize) const {
  if (!canvas_ || !screenBoundRectransform || !displayRectTransform) return false;
  engine::UiSystem* ui = engine::UiSystem::Instance();
  int pw = ui ? ui->screenWidth() : 1280, ph = ui ? ui->screenHeight() : 720;
  float scale = canvas_->ScaleFactor(pw, ph);
  engine::UiRect root{0, 0, pw / scale, ph / scale};
  engine::UiRect s = screenBoundRectransform->rect.Resolve(root);
  engine::UiRect d = displayRectTransform->rect.Resolve(root);
  screen = {s.w, s.h};
  displayPos = {d.x, d.y};
  displaySize = {d.w, d.h};
  return true;
}

Vector2 Tracker::AnchoredPositionOf(Vector3 v) const {
  Vector2 screen, pos, size;
  if (!Areas(screen, pos, size)) return {};
  return {v.x * screen.x - pos.x, v.y * screen.y - pos.y};
}

void Tracker::SetCenterObject(engine::GameObject* go) {
  centerObject = engine::Ref<engine::GameObject>(go);
  engine::Camera* cam = Camera();
  if (!go || !cam) return;
  Vector2 p = AnchoredPositionOf(cam->WorldToViewportPoint(go->transform()->position()));
  centerAnchorPosition = {p.x, p.y, 0};
}

void Tracker::OnUpdate() {
  engine::GameObject* target = trackingTarget.Get();
  engine::GameObject* center = centerObject.Get();
  engine::Camera* cam = Camera();
  if (!target || !center || !cam || !rectTransform) return;
  Vector2 screen, pos, size;
  if (!Areas(screen, pos, size)) return;
  // The camera follows and turns: the centre's place is taken again each frame. A centre out
  // of the picture (a first-person eye stands above its own feet) lays arrows out from the
  // middle of the display area instead, so that the line to it always crosses an edge.
  Vector3 cv = cam->WorldToViewportPoint(center->transform()->position());
  Vector2 c = AnchoredPositionOf(cv);
  if (cv.z > 0 && c.x >= 0 && c.x <= size.x && c.y >= 0 && c.y <= size.y)
    centerAnchorPosition = {c.x, c.y, 0};
  else
    centerAnchorPosition = {size.x * 0.5f, size.y * 0.5f, 0};
  Placement p = Layout(cam->WorldToViewportPoint(target->transform()->position()), screen, pos, size,
                       rectTransform->rect.sizeDelta, {centerAnchorPosition.x, centerAnchorPosition.y});
  rectTransform->SetActive(p.shown);
  if (!p.shown) return;
  rectTransform->rect.anchoredPosition = p.position;
  angle = p.angle;
  // Widgets have no rotation of their own: the drawing's pieces are turned about the pivot.
  float r = angle * engine::Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
  const auto& kids = rectTransform->children();
  for (size_t i = 0; i < kids.size() && i < drawing_.size(); ++i) {
    Vector2 b = drawing_[i];
    kids[i]->rect.anchoredPosition = {b.x * cs - b.y * sn, b.x * sn + b.y * cs};
  }
}

}  // namespace game
