#include "game/ui/ui_canvas.h"

#include "game/sound/sound_manager.h"

namespace game {

void UICanvas::Attach(engine::Canvas& canvas) {
  canvas_ = &canvas;
  OnCreate();
}

void UICanvas::SetActionOpen(std::function<void()> action) {
  if (action) actionOpen_.push_back(std::move(action));
}

void UICanvas::SetActionClose(std::function<void()> action) {
  if (action) actionClose_.push_back(std::move(action));
}

void UICanvas::OnClick(engine::Widget& button, std::function<void()> fn) {
  // Every press of a screen's button clicks, whatever the button then does.
  subs_.push_back(button.onClick.Subscribe([fn = std::move(fn)] {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
    if (fn) fn();
  }));
}

void UICanvas::Show(bool _isShown, bool /*isHideMain*/) {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (_isShown == isShow) {
    // A repeated open only brings the screen to the front again.
    if (_isShown && isAutoSetSortingLayer && ui && canvas_) ui->Show(*canvas_, true);
    return;
  }
  isShow = _isShown;
  if (isShow) {
    if (ui && canvas_) ui->Show(*canvas_, true);
    if (!actionOpen_.empty()) {
      auto a = std::move(actionOpen_.back());
      actionOpen_.pop_back();
      a();
    }
    return;
  }
  if (!actionClose_.empty()) {
    auto a = std::move(actionClose_.back());
    actionClose_.pop_back();
    a();
  }
  // Screens live for the whole game, so a screen asked to be destroyed is hidden as well.
  if (ui && canvas_) ui->Show(*canvas_, false);
}

}  // namespace game
