#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

namespace engine {

void PagedScrollView::Bind(Widget& viewport, Widget& content) {
  viewport_ = &viewport;
  content_ = &content;
  if (viewport.rect.anchorMin.x == viewport.rect.anchorMax.x && viewport.rect.sizeDelta.x > 0)
    pageWidth = viewport.rect.sizeDelta.x;
  down_ = viewport.onPointerDown.Subscribe([this](const PointerEventData& e) { OnDown(e); });
  drag_ = viewport.onDrag.Subscribe([this](const PointerEventData& e) { OnDrag(e); });
  up_ = viewport.onPointerUp.Subscribe([this](const PointerEventData& e) { OnUp(e); });
  // Pages sit side by side from the content's left edge, each one viewport wide.
  float i = 0;
  for (auto& child : content.children()) {
    child->rect.anchorMin = {0, 0};
    child->rect.anchorMax = {0, 1};
    child->rect.pivot = {0, 0.5f};
    child->rect.sizeDelta.x = pageWidth;
    child->rect.anchoredPosition.x = i++ * pageWidth;
  }
  Cull();
}

float PagedScrollView::contentX() const { return content_ ? content_->rect.anchoredPosition.x : 0; }

void PagedScrollView::SetContentX(float x) {
  if (content_) content_->rect.anchoredPosition.x = x;
}

float PagedScrollView::PixelsPerUnit() const {
  // The viewport's last layout tells how many pixels a canvas unit spans now.
  float w = viewport_ ? viewport_->screenRect().w : 0;
  return w > 0 && pageWidth > 0 ? w / pageWidth : 1;
}

void PagedScrollView::SetPageCount(int count) {
  pageCount_ = std::max(1, count);
  if (page_ >= pageCount_) SetPage(pageCount_ - 1, false);
  Cull();
}

void PagedScrollView::SetPage(int page, bool animate) {
  page = std::clamp(page, 0, pageCount_ - 1);
  bool changed = page != page_;
  page_ = page;
  if (!animate) SetContentX(-page_ * pageWidth);
  Cull();
  if (changed) pageChanged.Invoke(page_);
}

void PagedScrollView::ResetPosition() {
  dragging_ = false;
  page_ = 0;
  SetContentX(0);
  Cull();
}

void PagedScrollView::OnDown(const PointerEventData&) {
  dragging_ = true;
  dragStartX_ = contentX();
}

void PagedScrollView::OnDrag(const PointerEventData& e) {
  if (!dragging_) return;
  float x = dragStartX_ + (e.position.x - e.pressPosition.x) / PixelsPerUnit();
  // Past either end the content follows at a third of the pointer, so the edge is felt.
  float minX = -(pageCount_ - 1) * pageWidth;
  if (x > 0) x /= 3;
  else if (x < minX) x = minX + (x - minX) / 3;
  SetContentX(x);
  Cull();
}

void PagedScrollView::OnUp(const PointerEventData& e) {
  if (!dragging_) return;
  dragging_ = false;
  float moved = (e.position.x - e.pressPosition.x) / PixelsPerUnit();
  int target = page_;
  if (moved < -pageThreshold * pageWidth) target = page_ + 1;
  else if (moved > pageThreshold * pageWidth) target = page_ - 1;
  SetPage(target, true);
}

void PagedScrollView::Update(float dt) {
  if (!content_ || dragging_) return;
  float goal = -page_ * pageWidth, x = contentX();
  if (x != goal) {
    float k = 1 - std::exp(-snapSpeed * std::max(dt, 0.0f));
    x += (goal - x) * k;
    if (std::fabs(goal - x) < 0.5f) x = goal;
    SetContentX(x);
  }
  Cull();
}

void PagedScrollView::Cull() {
  if (!content_) return;
  // A page spans [offset + i·w, offset + (i+1)·w) in viewport units; it shows while any of it
  // lies inside [0, w).
  float x = contentX();
  int i = 0;
  for (auto& child : content_->children()) {
    float left = x + i * pageWidth;
    bool inside = i < pageCount_ && left < pageWidth - 0.5f && left + pageWidth > 0.5f;
    child->SetActive(inside);
    ++i;
  }
}

}  // namespace engine
