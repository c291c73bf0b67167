#pragma once
// Owner of every screen. The screens come with the window; for now the controller tracks
// which of the game flow's screens are open, so the states' calls have a real receiver.
#include <string>

#include "engine/core/component.h"

namespace game {

class UiController : public engine::Behaviour {
 public:
  void Init();
  void OpenLoading(bool isOpen);
  void OpenMainLobby(bool isOpen);
  void ShowUpgradePanel(bool isShown);
  void OpenChestKey(int rewardIndex);
  void OpenRoleChoice(bool isOpen);
  void OpenShowRole(bool isOpen);
  void ShowLevelInfo(bool isShown);
  void RefreshLevelInfo() {}
  void StartCountDown(float seconds);
  void OpenWin(int coins);
  void OpenLose();
  void ShowHideButton(bool isShown);
  void EnableJoystick(const std::string& name, bool enabled);
  void ShowRotationJoystick(bool shown);
  void HideTutorialHand() { tutHandShown = false; }
  void ActiveTutHand(bool shown) { tutHandShown = shown; }

  bool isInitialised = false;
  bool loadingOpen = false;
  bool mainLobbyOpen = false;
  bool upgradePanelShown = false;
  bool roleChoiceOpen = false;
  bool showRoleOpen = false;
  bool levelInfoShown = false;
  bool winOpen = false;
  bool loseOpen = false;
  bool hideButtonShown = false;
  bool movementJoystickEnabled = false;
  bool rotationJoystickShown = false;
  bool tutHandShown = false;
  int chestKeyOpenedFor = -1;  ///< reward index of the last chest-key popup, -1 none
  int winCoins = 0;
  float countDown = 0;

  template <class V>
  void Fields(V&) {}
};

}  // namespace game
