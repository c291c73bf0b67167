#include "game/ui/cooldown_sprite.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_layout.h"
#include "game/ui/ui_controller.h"

namespace game {

void CooldownSprite::Awake() {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui) return;  // no screens in this run (unit tests of characters): the bar keeps its value only
  std::string error;
  auto c = engine::LoadCanvasFile(UiController::LayoutFolder() + "/CooldownSprite.json", error);
  if (!c) {
    engine::Log::Error(error);
    return;
  }
  c->renderMode = engine::RenderMode::WorldSpace;
  // World bars draw under every screen.
  c->sortOrder = -100;
  canvas_ = ui->Add(std::move(c));
  cooldownBar = &canvas_->Require("cooldownBar", engine::WidgetKind::Image);
  background = &canvas_->Require("background", engine::WidgetKind::Image);
  SetValue(value);
}

void CooldownSprite::OnEnable() {
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && canvas_) ui->Show(*canvas_, true);
}

void CooldownSprite::OnDisable() {
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && canvas_) ui->Show(*canvas_, false);
}

void CooldownSprite::LateUpdate() {
  // The canvas is drawn square to the view wherever the camera is, so it only has to follow.
  if (canvas_) canvas_->worldPosition = transform()->position() + engine::Vector3{0, heightOffset, 0};
}

void CooldownSprite::OnDestroy() {
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && canvas_) ui->Remove(canvas_);
  canvas_ = nullptr;
}

void CooldownSprite::SetValue(float percent) {
  HealthBar::SetValue(percent);
  targetPercent = value;
  if (cooldownBar) cooldownBar->fillAmount = value;
}

}  // namespace game
