#include "game/ui/ui_controller.h"

#include "game/foundation/constants.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

void UiController::Init() { isInitialised = true; }
void UiController::OpenLoading(bool isOpen) { loadingOpen = isOpen; }
void UiController::OpenMainLobby(bool isOpen) { mainLobbyOpen = isOpen; }
void UiController::ShowUpgradePanel(bool isShown) { upgradePanelShown = isShown; }
void UiController::OpenChestKey(int rewardIndex) { chestKeyOpenedFor = rewardIndex; }
void UiController::OpenRoleChoice(bool isOpen) {
  roleChoiceOpen = isOpen;
  // Until the role popup exists, the choice is declined at once, as closing the popup
  // without a choice does: the level draws the role.
  if (isOpen && GameManager::Instance && GameManager::Instance->GameStateController()) {
    roleChoiceOpen = false;
    GameManager::Instance->GameStateController()->ChangeState(GameState::SHOW_ROLE);
  }
}
void UiController::OpenShowRole(bool isOpen) { showRoleOpen = isOpen; }
void UiController::ShowLevelInfo(bool isShown) { levelInfoShown = isShown; }
void UiController::StartCountDown(float seconds) { countDown = seconds; }
void UiController::OpenWin(int coins) {
  winOpen = true;
  loseOpen = false;
  winCoins = coins;
}
void UiController::OpenLose() {
  loseOpen = true;
  winOpen = false;
}
void UiController::ShowHideButton(bool isShown) { hideButtonShown = isShown; }
void UiController::EnableJoystick(const std::string& name, bool enabled) {
  if (name == Constants::MAIN_JOINSTICK) movementJoystickEnabled = enabled;
}
void UiController::ShowRotationJoystick(bool shown) { rotationJoystickShown = shown; }

}  // namespace game
