#pragma once
// The settings panel: music and sound on or off, and the store page.
#include "game/ui/ui_canvas.h"

namespace game {

class UISetting : public UICanvas {
 public:
  void OnCreate() override;
  void RestoreSettings();
  void ToggleMusic();
  void ToggleSound();
  void SetMusic(bool isOn);
  void SetSound(bool isOn);
  /// Opens the store's review page; answers whether one was asked for.
  bool Rate();
  /// Shows the panel and pauses the game; Close undoes both.
  void Open();
  void Close();

  engine::Widget* btnMusic = nullptr;
  engine::Widget* bgMusic = nullptr;
  engine::Widget* txtMusic = nullptr;
  engine::Widget* btnSound = nullptr;
  engine::Widget* bgSound = nullptr;
  engine::Widget* txtSound = nullptr;
  engine::Widget* btnRateUs = nullptr;
  engine::Widget* btnCloseSetting = nullptr;
};

}  // namespace game
