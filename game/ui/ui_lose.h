#pragma once
// The lose screen: retry, or for ten seconds a revive paid for by a video.
#include "game/ui/ui_canvas.h"

namespace game {

class UiLose : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  void OnClickBtnRetry();
  void OnClickBtnRevive();

  static constexpr float REVIVE_WINDOW_SECONDS = 10;
  engine::Widget* btnRetry = nullptr;
  engine::Widget* btnSkipLevel = nullptr;
  engine::Widget* imgSkipLevelBg = nullptr;
  engine::Widget* reviveBar = nullptr;
  engine::Widget* txtHint = nullptr;

 private:
  void SetReviveOffered(bool offered);
  float elapsed_ = 0;
  bool filling_ = false;
  bool reviving_ = false;
  float reviveIn_ = -1;
};

}  // namespace game
