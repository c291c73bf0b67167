#pragma once
// Owner of every screen: loads their layouts from content/ui/, binds each to its screen class
// and offers the open operations the game flow calls.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/canvas.h"
#include "game/game/game_types.h"
#include "game/player_data/reward_end_game.h"

namespace game {

class UICanvas;
class UiMainLobby;
class UiTop;
class UILevelInfo;
class UiTimeCountdown;
class UiShowRole;
class UiWin;
class UiLose;
class MoreGamePanel;
class PopupDialogCanvas;
class WaitingCanvas;
class UISetting;
class UiBonus;
class PopupRewardEndGame;
class PopupShowRewards;
class PopupChestKey;
struct RewardEndGame;
class LuckyWheel;
class DailyGiftUI;
class RotationJoystick;
class SwipeManager;
class UITracker;
class ShopCharacter;
class UIUpgrade;
class UiRoom;
class PopupChooseRole;
class PopupNoInternet;
class UIInterShowPopup;
class PopupRateGame;
class UITutorials;

class UiController : public engine::Behaviour {
 public:
  UiController();
  ~UiController() override;
  void Awake() override;
  void Update() override;

  void Init();
  void OpenLoading(bool isOpen);
  void OpenMainLobby(bool isOpen);
  void ShowUpgradePanel(bool isShown);
  /// Opens the character shop over the lobby (the lobby's shop button).
  void OpenShop();
  void OpenChestKey(int rewardIndex);
  /// Does nothing while the reward popup is already shown (a second reward is not queued).
  void OpenPopupReward(const RewardEndGame& reward, TypeDialogReward type);
  void OpenPopupChestKey(const RewardEndGame& reward);
  void OpenRoleChoice(bool isOpen);
  void OpenShowRole(bool isOpen);
  void OpenUiShowRole() { OpenShowRole(true); }
  void ShowLevelInfo(bool isShown);
  void RefreshLevelInfo();
  void StartCountDown(float seconds);
  void OpenWin(int coins);
  void OpenUiWin(int gold) { OpenWin(gold); }
  void OpenLose();
  void OpenUiLose() { OpenLose(); }
  void ShowHideButton(bool isShown);
  void EnableJoystick(const std::string& name, bool enabled);
  void ShowRotationJoystick(bool shown);
  void OpenLuckyWheel();
  /// The lobby's room button: the lobby closes and the room opens.
  void OpenRoom();
  /// The notice that counts down to a mid-level interstitial.
  void OpenInterShowPopup();
  /// After a win: the rating prompt, half a second later, once per installation.
  void OfferRating();
  void HideTutorialHand() { ActiveTutHand(false); }
  void ActiveTutHand(bool shown);

  /// The layouts' folder: content/ui under the content root.
  static std::string LayoutFolder();

  // The screens (null only when their layout failed to load, which stops the run).
  UiMainLobby* UiMainLobbyScreen = nullptr;
  UiTop* UiTopScreen = nullptr;
  UILevelInfo* LevelInfoDisplay = nullptr;
  UiTimeCountdown* UiTimeCountdownScreen = nullptr;
  UiShowRole* UiShowRoleScreen = nullptr;
  UiWin* UiWinScreen = nullptr;
  UiLose* UiLoseScreen = nullptr;
  MoreGamePanel* MoreGames = nullptr;  ///< shows itself with the end-of-level screens
  PopupDialogCanvas* PopupDialog = nullptr;
  WaitingCanvas* Waiting = nullptr;
  UISetting* Setting = nullptr;
  UiBonus* UiBonusScreen = nullptr;      ///< the bonus buttons of play
  PopupRewardEndGame* PopupRewardEndGameScreen = nullptr;
  PopupShowRewards* PopupShowRewardsScreen = nullptr;
  PopupChestKey* PopupChestKeyScreen = nullptr;
  LuckyWheel* LuckeyWheel = nullptr;
  DailyGiftUI* DailyGift = nullptr;
  ShopCharacter* Shop = nullptr;
  UIUpgrade* Upgrade = nullptr;
  UiRoom* UiRoomScreen = nullptr;
  PopupChooseRole* PopupChooseRoleScreen = nullptr;
  PopupNoInternet* NoInternet = nullptr;
  UIInterShowPopup* InterShowPopup = nullptr;
  PopupRateGame* RateGame = nullptr;
  UITutorials* Tutorials = nullptr;
  engine::Canvas* Loading = nullptr;
  engine::Canvas* Hud = nullptr;  ///< the joystick and the look area
  RotationJoystick* LookArea() const { return rotationJoystick_.get(); }
  SwipeManager* Swipes() const { return swipeManager_.get(); }
  UITracker* Trackers() const { return uiTracker_.get(); }

  // What the game flow last asked for (tests of the flow read these; a screen that closes
  // itself, as the win screen does, is not reflected here).
  bool isInitialised = false;
  bool loadingOpen = false;
  bool mainLobbyOpen = false;
  bool showRoleOpen = false;
  bool levelInfoShown = false;
  bool winOpen = false;
  bool loseOpen = false;
  int winCoins = 0;
  float countDown = 0;
  bool upgradePanelShown = false;
  bool roleChoiceOpen = false;
  bool hideButtonShown = false;
  bool movementJoystickEnabled = false;
  bool rotationJoystickShown = false;
  bool tutHandShown = false;
  int chestKeyOpenedFor = -1;  ///< reward index of the last chest-key popup, -1 none
  int popupRewardsOffered = 0;

  template <class V>
  void Fields(V&) {}

 private:
  template <class T>
  T* Load(const std::string& screen);
  engine::Canvas* LoadPlain(const std::string& screen);
  void UpdateHud();
  std::unique_ptr<engine::UiSystem> ownUi_;
  std::unique_ptr<RotationJoystick> rotationJoystick_;
  std::unique_ptr<SwipeManager> swipeManager_;
  std::unique_ptr<UITracker> uiTracker_;
  bool lookAreaShown_ = false;
  std::vector<std::unique_ptr<UICanvas>> screens_;
  std::vector<engine::Subscription> settingSubs_;
  float rateIn_ = 0;  ///< seconds until the rating prompt opens, 0 none
};

}  // namespace game
