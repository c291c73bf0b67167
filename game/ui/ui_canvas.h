#pragma once
// Base of every full screen and popup: shown or not, brought to the front on opening, and
// one-shot callbacks consumed one per opening or closing, the latest pushed first.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/canvas.h"

namespace game {

class UICanvas {
 public:
  virtual ~UICanvas() = default;
  /// Binds the screen to its layout; a widget the layout lacks is a content error (see Canvas::Require).
  void Attach(engine::Canvas& canvas);
  /// The creation hook: screens find their widgets and attach their handlers here.
  virtual void OnCreate() {}
  /// Runs every frame while the controller lives (screens check IsShow themselves).
  virtual void OnUpdate(float /*dt*/) {}

  virtual void Show(bool _isShown, bool isHideMain);
  void OnBackPressed() { Show(false, true); }
  void SetActionOpen(std::function<void()> action);
  void SetActionClose(std::function<void()> action);
  bool IsShow() const { return isShow; }
  engine::Canvas* Rect() const { return canvas_; }
  size_t OpenActionCount() const { return actionOpen_.size(); }
  size_t CloseActionCount() const { return actionClose_.size(); }

  bool isDestroyWhenClosed = false;
  bool isDisableWhenClosed = true;
  bool isAutoSetSortingLayer = true;

 protected:
  engine::Widget& W(std::string_view name, engine::WidgetKind kind) { return canvas_->Require(name, kind); }
  engine::Widget& Button(std::string_view name) { return W(name, engine::WidgetKind::Button); }
  engine::Widget& Text(std::string_view name) { return W(name, engine::WidgetKind::Text); }
  engine::Widget& Image(std::string_view name) { return W(name, engine::WidgetKind::Image); }
  /// Attaches `fn` to a button's click for the screen's lifetime.
  void OnClick(engine::Widget& button, std::function<void()> fn);
  bool isShow = false;
  engine::Canvas* canvas_ = nullptr;

 private:
  std::vector<std::function<void()>> actionOpen_, actionClose_;
  std::vector<engine::Subscription> subs_;
};

}  // namespace game
