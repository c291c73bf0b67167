#pragma once
// The bar over play: time left, humans and monsters, and the share of humans as a fill.
#include <string>

#include "game/ui/ui_canvas.h"
#include "game/ui/ui_image_fill.h"

namespace game {

class LevelManager;

class UILevelInfo : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown) { UICanvas::Show(isShown, true); }
  using UICanvas::Show;
  void Init() { UpdateUI(); }
  void UpdateUI();
  void UpdateCharacterCount(const LevelManager& levelManager);
  void UpdateTime(const LevelManager& levelManager);

  /// "MM:SS" of whole minutes and seconds left (65.4 s reads "01:05").
  static std::string FormatTime(float seconds);
  /// The humans' share; an empty bar when the level has nobody in it.
  static float HumanShare(int humans, int monsters);
  /// Below this many seconds the time turns red.
  static constexpr float RED_BELOW_SECONDS = 5;

  engine::Widget* timeTxt = nullptr;
  engine::Widget* humanCountTxt = nullptr;
  engine::Widget* zombieCountTxt = nullptr;
  UIImageFill percentageDisplay;
  int timePunches = 0;  ///< punches since creation (each change of the text under 5 s)

 private:
  float punch_ = 0;
};

}  // namespace game
