#pragma once
// A paged horizontal scroll view: a drag area (the viewport) over a content group whose pages
// are its children, each one viewport wide and laid side by side from the left. A drag moves
// the content with the pointer; the release snaps it to a page, the next one when the drag
// went past a fraction of a page, else back. Buttons page too. Pages that lie wholly outside
// the viewport are hidden, so the content never draws over what sits beside the view.
#include "engine/core/event.h"
#include "engine/ui/widget.h"

namespace engine {

class PagedScrollView {
 public:
  PagedScrollView() = default;
  PagedScrollView(const PagedScrollView&) = delete;
  PagedScrollView& operator=(const PagedScrollView&) = delete;

  /// `viewport` must be a drag area and `content` a widget below it; the page width is the
  /// viewport's width in canvas units (its size, for a viewport with equal anchors).
  void Bind(Widget& viewport, Widget& content);
  bool bound() const { return viewport_ && content_; }

  float pageWidth = 100;          ///< canvas units [Limit: > 0]
  float pageThreshold = 0.15f;    ///< fraction of a page a drag must pass to turn it [Limit: 0..1]
  float snapSpeed = 12;           ///< 1/s, how fast the content eases to its page [Limit: > 0]

  /// Pages are the content's children that are counted by SetPageCount (the others stay hidden).
  void SetPageCount(int count);
  int pageCount() const { return pageCount_; }
  int currentPage() const { return page_; }
  /// Moves to `page` (clamped); `animate` eases there, else jumps. Fires pageChanged on a change.
  void SetPage(int page, bool animate = true);
  void Next() { SetPage(page_ + 1); }
  void Previous() { SetPage(page_ - 1); }
  /// Content back at position zero and page 0 at once, without an event (a tab's reset).
  void ResetPosition();
  /// Eases the content toward its page and hides the pages outside the viewport.
  void Update(float dt);
  bool dragging() const { return dragging_; }
  /// The content's offset, canvas units (0 on page 0, −pageWidth on page 1, …).
  float contentX() const;

  Event<int> pageChanged;

 private:
  void OnDown(const PointerEventData& e);
  void OnDrag(const PointerEventData& e);
  void OnUp(const PointerEventData& e);
  float PixelsPerUnit() const;
  void SetContentX(float x);
  void Cull();

  Widget* viewport_ = nullptr;
  Widget* content_ = nullptr;
  int pageCount_ = 1;
  int page_ = 0;
  bool dragging_ = false;
  float dragStartX_ = 0;
  Subscription down_, drag_, up_;
};

}  // namespace engine
