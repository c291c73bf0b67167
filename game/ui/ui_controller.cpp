/*
 * Builds the game's screens from their layout files and turns the game flow's requests into
 * opening and closing them. Awake loads the layouts, joins screens to one another and leaves a
 * null pointer where a layout failed, so the open operations test a screen before using it. Init
 * comes after Awake, because it hands the state machine to the bonus screen loaded there. Update
 * then drives the screens, the HUD, the look area, the swipes and the markers each frame. Many
 * requests are also recorded in public fields, which change even when the screen is absent.
 */
#include "game/ui/ui_controller.h"

#include "engine/content/content.h"
#include "engine/content/settings.h"
#include "engine/storage/player_prefs.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/services/more_game_panel.h"
#include "engine/ui/ui_layout.h"
#include "game/foundation/constants.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/ui/reward_claim.h"
#include "game/ui/reward_items.h"
#include "game/ui/popup_chest_key.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/popup_reward_end_game.h"
#include "game/ui/popup_show_rewards.h"
#include "game/sound/sound_manager.h"
#include "game/ui/daily_gift_ui.h"
#include "game/ui/lucky_wheel.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_bonus.h"
#include "game/ui/rotation_joystick.h"
#include "game/ui/swipe_manager.h"
#include "game/ui/ui_tracker.h"
#include "game/ui/ui_canvas.h"
#include "game/ui/ui_level_info.h"
#include "game/ui/ui_lose.h"
#include "game/ui/ui_main_lobby.h"
#include "game/ui/ui_show_role.h"
#include "game/ui/ui_time_countdown.h"
#include "game/ui/ui_top.h"
#include "game/ui/ui_setting.h"
#include "game/ui/shop_character.h"
#include "game/ui/ui_upgrade.h"
#include "game/ui/ui_room.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/popup_no_internet.h"
#include "game/ui/popup_rate_game.h"
#include "game/ui/ui_inter_show_popup.h"
#include "game/ui/ui_tutorials.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_win.h"
#include "game/ui/waiting_canvas.h"

namespace game {

// Constructor and destructor are defined here, where the screen classes are complete: the header
// only forward-declares them, and destroying the unique_ptr members needs the full types.
UiController::UiController() = default;
UiController::~UiController() = default;

std::string UiController::LayoutFolder() {
  engine::ContentDatabase* db = engine::ContentDatabase::Current();
  return (db ? db->Root() : std::string(".")) + "/ui";
}

namespace {
void ContentError(const std::string& e) {
  engine::Log::Error(e);
  if (engine::ContentDatabase* db = engine::ContentDatabase::Current()) ++db->errorCount;
}
}  // namespace

// Returns null, after logging and counting the error, when the file does not load or names another
// screen. Ownership of the canvas passes to the UI system and the caller gets a plain pointer. A
// UI system must already exist, which Awake sees to before its first load.
engine::Canvas* UiController::LoadPlain(const std::string& screen) {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  std::string error;
  auto c = engine::LoadCanvasFile(LayoutFolder() + "/" + screen + ".json", error);
  if (!c) {
    ContentError(error);
    return nullptr;
  }
  // The name inside the file has to match the file name, so a layout copied without renaming its
  // screen is refused here.
  if (c->name() != screen) {
    ContentError(LayoutFolder() + "/" + screen + ".json: names the screen '" + c->name() + "'");
    return nullptr;
  }
  return ui->Add(std::move(c));
}

// Creates the screen object for a layout and binds the two. Attach runs the screen's OnCreate, so
// its widgets and handlers are in place before the pointer is returned. The controller owns the
// object through screens_; the returned pointer stays valid while that vector grows, since only
// the unique_ptr moves. A widget missing from the layout raises the error count, but the screen is
// still returned.
template <class T>
T* UiController::Load(const std::string& screen) {
  engine::Canvas* c = LoadPlain(screen);
  if (!c) return nullptr;
  auto s = std::make_unique<T>();
  T* out = s.get();
  s->Attach(*c);
  for (auto& e : c->errors) {
    (void)e;  // logged by Require
    if (engine::ContentDatabase* db = engine::ContentDatabase::Current()) ++db->errorCount;
  }
  screens_.push_back(std::move(s));
  return out;
}

void UiController::Awake() {
  // Without content (tests of the game flow) there are no layouts: the controller only
  // records what the flow asks for.
  if (!engine::ContentDatabase::Current()) return;
  // Has to come before the first Load, because LoadPlain adds its canvas to the current UI system.
  // One that already exists is used as it is.
  if (!engine::UiSystem::Instance()) ownUi_ = std::make_unique<engine::UiSystem>();
  // The order of these loads is also the order of the screens' OnUpdate calls, since Update walks
  // screens_ from the front.
  UiTopScreen = Load<UiTop>("UiTop");
  UiMainLobbyScreen = Load<UiMainLobby>("UiMainLobby");
  LevelInfoDisplay = Load<UILevelInfo>("UILevelInfo");
  UiTimeCountdownScreen = Load<UiTimeCountdown>("UiTimeCountdown");
  UiShowRoleScreen = Load<UiShowRole>("UiShowRole");
  UiWinScreen = Load<UiWin>("UiWin");
  UiLoseScreen = Load<UiLose>("UiLose");
  PopupDialog = Load<PopupDialogCanvas>("PopupDialogCanvas");
  Waiting = Load<WaitingCanvas>("WaitingCanvas");
  Setting = Load<UISetting>("UISetting");
  UiBonusScreen = Load<UiBonus>("UiBonus");
  PopupShowRewardsScreen = Load<PopupShowRewards>("PopupShowRewards");
  PopupRewardEndGameScreen = Load<PopupRewardEndGame>("PopupRewardEndGame");
  PopupChestKeyScreen = Load<PopupChestKey>("PopupChestKey");
  if (PopupShowRewardsScreen)
    PopupShowRewardsScreen->openReward = [this](const RewardEndGame& r) { OpenPopupReward(r, TypeDialogReward::END_GAME); };
  if (PopupChestKeyScreen && UiMainLobbyScreen) PopupChestKeyScreen->activeMainLobby = [this] { UiMainLobbyScreen->ActiveMainLobby(); };
  LuckeyWheel = Load<LuckyWheel>("LuckyWheel");
  DailyGift = Load<DailyGiftUI>("DailyGiftUI");
  if (DailyGift) DailyGift->lobby = UiMainLobbyScreen;
  // The button belongs to the lobby and the wheel is another screen, so the controller joins them
  // once both are loaded. The handler subscribes to the button directly and not through
  // UICanvas::OnClick, so it has to play the click sound itself.
  if (LuckeyWheel && UiMainLobbyScreen) settingSubs_.push_back(UiMainLobbyScreen->btnLuckySpin->onClick.Subscribe([this] {
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
      OpenLuckyWheel();
    }));
  MoreGames = Load<MoreGamePanel>("MoreGamePanel");
  if (Setting && UiMainLobbyScreen) settingSubs_.push_back(UiMainLobbyScreen->btnSetting->onClick.Subscribe([this] { Setting->Open(); }));
  if (Setting && UiTopScreen) settingSubs_.push_back(UiTopScreen->btnSetting->onClick.Subscribe([this] { Setting->Open(); }));
  Shop = Load<ShopCharacter>("ShopCharacter");
  Upgrade = Load<UIUpgrade>("UIUpgrade");
  if (Shop && UiMainLobbyScreen) settingSubs_.push_back(UiMainLobbyScreen->btnSkin->onClick.Subscribe([this] { OpenShop(); }));
  UiRoomScreen = Load<UiRoom>("UiRoom");
  if (UiRoomScreen && UiMainLobbyScreen) settingSubs_.push_back(UiMainLobbyScreen->btnRoom->onClick.Subscribe([this] { OpenRoom(); }));
  PopupChooseRoleScreen = Load<PopupChooseRole>("PopupChooseRole");
  NoInternet = Load<PopupNoInternet>("PopupNoInternet");
  InterShowPopup = Load<UIInterShowPopup>("UIInterShowPopup");
  RateGame = Load<PopupRateGame>("PopupRateGame");
  Tutorials = Load<UITutorials>("UITutorials");
  Loading = LoadPlain("Loading");
  Hud = LoadPlain("Hud");
  if (Hud) {
    // A missing widget is reported but the HUD is kept; UpdateHud looks both widgets up again and
    // skips one that is not there.
    for (const char* w : {"Movement", "lookArea"})
      if (!Hud->Find(w)) ContentError(LayoutFolder() + "/Hud.json: Hud/" + std::string(w) + " is missing from the layout");
    if (engine::Widget* area = Hud->Find("lookArea")) {
      rotationJoystick_ = std::make_unique<RotationJoystick>();
      rotationJoystick_->Bind(*area);
    }
  }
  swipeManager_ = std::make_unique<SwipeManager>();
  if (engine::Canvas* markers = LoadPlain("UITracker")) uiTracker_ = std::make_unique<UITracker>(*markers);
  if (UiTopScreen) UiTopScreen->Show(true, true);
}

void UiController::Init() {
  isInitialised = true;
  GameFSM* fsm = GameManager::Instance ? GameManager::Instance->GameStateController() : nullptr;
  if (UiBonusScreen) UiBonusScreen->Setup(fsm);
  // With this flag off, the HUD stays hidden until the flow enables the joystick or shows the look
  // area.
  EnableJoystick(Constants::MAIN_JOINSTICK, false);
}

void UiController::Update() {
  // Unscaled time keeps the screens moving while the game is paused. A screen that must wait with
  // the game reads the scaled time itself, as UIInterShowPopup does.
  float dt = engine::Time::unscaledDeltaTime();
  for (auto& s : screens_) s->OnUpdate(dt);
  // The subtraction sits inside the test, so the prompt opens once, on the frame where rateIn_
  // reaches zero or less. From 0.5 with frames of 0.2 it goes 0.3, 0.1, -0.1 and opens on the
  // third; after that the first check fails.
  if (rateIn_ > 0 && (rateIn_ -= dt) <= 0 && RateGame) RateGame->Show();
  UpdateHud();
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && rotationJoystick_)
    rotationJoystick_->Tick(dt, ui->screenWidth(), ui->screenHeight());
  if (swipeManager_) swipeManager_->Update();
  if (uiTracker_) uiTracker_->Update();
}

// Brings the HUD in line with the two flags every frame, which is why EnableJoystick and
// ShowRotationJoystick only need to set them. The canvas is shown while at least one control is
// on, and each widget follows its own flag.
void UiController::UpdateHud() {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui || !Hud) return;
  bool shown = movementJoystickEnabled || rotationJoystickShown;
  ui->Show(*Hud, shown);
  if (engine::Widget* j = Hud->Find("Movement")) j->SetActive(movementJoystickEnabled);
  if (engine::Widget* l = Hud->Find("lookArea")) l->SetActive(rotationJoystickShown);
  // The joystick is told only when the flag differs from the last frame's, unlike the widgets
  // above, which are set every frame.
  if (rotationJoystick_ && lookAreaShown_ != rotationJoystickShown) rotationJoystick_->SetShown(rotationJoystickShown);
  lookAreaShown_ = rotationJoystickShown;
}

void UiController::OpenLoading(bool isOpen) {
  loadingOpen = isOpen;
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && Loading) ui->Show(*Loading, isOpen);
}

void UiController::OpenMainLobby(bool isOpen) {
  mainLobbyOpen = isOpen;
  if (UiMainLobbyScreen) UiMainLobbyScreen->Show(isOpen, true);
}

void UiController::OpenChestKey(int rewardIndex) {
  chestKeyOpenedFor = rewardIndex;
  const DataRewardEndGame* ladder = reward_items::Ladder();
  // The index has been recorded by now, so chestKeyOpenedFor changes even when no popup follows.
  // With a ladder of 10 entries, 0 to 9 pass and -1 or 10 return here.
  if (!ladder || rewardIndex < 0 || rewardIndex >= static_cast<int>(ladder->Datas.size())) return;
  OpenPopupChestKey(ladder->Datas[static_cast<size_t>(rewardIndex)]);
}

void UiController::OpenPopupReward(const RewardEndGame& reward, TypeDialogReward type) {
  // A reward offered while the popup is open is dropped before the counter, so popupRewardsOffered
  // counts only the offers that were shown or claimed at once.
  if (PopupRewardEndGameScreen && PopupRewardEndGameScreen->IsShow()) return;
  ++popupRewardsOffered;
  if (!PopupRewardEndGameScreen) {
    // Without the popup (a layout that failed, a test's bare controller) the reward is not lost:
    // it is claimed at once, as the popup's claim button would.
    ClaimReward(reward);
    return;
  }
  PopupRewardEndGameScreen->Show(true, true);
  PopupRewardEndGameScreen->Init(reward, type);
}

void UiController::OpenPopupChestKey(const RewardEndGame& reward) {
  if (!PopupChestKeyScreen) return;
  PopupChestKeyScreen->Show(true, true);
  PopupChestKeyScreen->Init(reward);
}
void UiController::ShowUpgradePanel(bool isShown) {
  // Keeps what the flow wants apart from what is on screen: a covered panel stays hidden, but the
  // wish survives for the shop's closing callback to pass back in.
  upgradePanelShown = isShown;
  // The panel waits under the shop and the room while they are open.
  bool covered = (Shop && Shop->IsShow()) || (UiRoomScreen && UiRoomScreen->IsShow());
  if (Upgrade) Upgrade->Show(isShown && !covered, true);
}

void UiController::OpenShop() {
  if (!Shop || Shop->IsShow()) return;
  // The shop's preview is drawn into the screen under the canvases: the lobby and the upgrade
  // panel step aside while it is open, and come back when it closes in the lobby.
  if (UiMainLobbyScreen) UiMainLobbyScreen->Show(false, true);
  // Hides the panel directly, because ShowUpgradePanel(false) would overwrite the wish that the
  // callback below restores.
  if (Upgrade) Upgrade->Show(false, true);
  // UICanvas uses up a closing callback when it runs, so it is set again at each opening.
  // UICanvas::Show clears isShow before it runs the callback, so ShowUpgradePanel no longer finds
  // the shop covering the panel.
  Shop->SetActionClose([this] {
    if (mainLobbyOpen && UiMainLobbyScreen) UiMainLobbyScreen->Show(true, true);
    ShowUpgradePanel(upgradePanelShown);
  });
  Shop->Show(true, true);
}


void UiController::OpenRoleChoice(bool isOpen) {
  roleChoiceOpen = isOpen;
  if (PopupChooseRoleScreen) {
    PopupChooseRoleScreen->Show(isOpen, true);
    return;
  }
  // Until the role popup exists, the choice is declined at once, as closing the popup
  // without a choice does: the level draws the role.
  if (isOpen && GameManager::Instance && GameManager::Instance->GameStateController()) {
    // Cleared before the state changes, so whatever the change to SHOW_ROLE runs already sees the
    // choice as closed.
    roleChoiceOpen = false;
    GameManager::Instance->GameStateController()->ChangeState(GameState::SHOW_ROLE);
  }
}

void UiController::OpenShowRole(bool isOpen) {
  showRoleOpen = isOpen;
  if (UiShowRoleScreen) UiShowRoleScreen->Show(isOpen, true);
}

void UiController::ShowLevelInfo(bool isShown) {
  levelInfoShown = isShown;
  if (!LevelInfoDisplay) return;
  LevelInfoDisplay->Show(isShown);
  if (isShown) LevelInfoDisplay->Init();
}

void UiController::RefreshLevelInfo() {
  if (LevelInfoDisplay) LevelInfoDisplay->UpdateUI();
}

void UiController::StartCountDown(float seconds) {
  countDown = seconds;
  if (UiTimeCountdownScreen) UiTimeCountdownScreen->Setup();
}

void UiController::OpenWin(int coins) {
  // The two flags exclude each other: OpenWin and OpenLose each clear the other's, so they tell
  // the last result.
  winOpen = true;
  loseOpen = false;
  winCoins = coins;
  if (!UiWinScreen) return;
  UiWinScreen->Show(true, true);
  UiWinScreen->Init(coins);
  // The progress towards the next end-of-level reward stands beside the win screen while it is open.
  if (PopupShowRewardsScreen) {
    PopupShowRewardsScreen->Show(true, true);
    // Closing the win screen takes the progress popup with it. The callback serves one closing, so
    // every win registers its own.
    UiWinScreen->SetActionClose([this] { PopupShowRewardsScreen->Show(false, true); });
  }
  OfferRating();
}

void UiController::OpenLose() {
  loseOpen = true;
  winOpen = false;
  if (UiLoseScreen) UiLoseScreen->Show(true, true);
}

void UiController::OpenLuckyWheel() {
  if (LuckeyWheel) LuckeyWheel->Show(true, true);
}

void UiController::ShowHideButton(bool isShown) { hideButtonShown = isShown; }

void UiController::EnableJoystick(const std::string& name, bool enabled) {
  // Only the main joystick's name has an effect; other names are ignored. The change reaches the
  // screen at the next UpdateHud.
  if (name == Constants::MAIN_JOINSTICK) movementJoystickEnabled = enabled;
}

void UiController::ShowRotationJoystick(bool shown) { rotationJoystickShown = shown; }

void UiController::ActiveTutHand(bool shown) {
  tutHandShown = shown;
  if (Tutorials) Tutorials->ActiveTutHand(shown);
}

void UiController::OfferRating() {
  // Once per installation, from the level the remote value names (5 until it answers).
  GameManager* gm = GameManager::Instance;
  if (!RateGame || !gm || engine::PlayerPrefs::GetInt("showRate", 0) != 0) return;
  // A threshold and not an exact match: with the value at 5, a win at displayLevel 4 returns,
  // while 5 or any later level goes on.
  if (gm->GetDataLevel().displayLevel < engine::Settings::GetNumber("config_show_rate_game", 5)) return;
  // Stored when the prompt is scheduled, not when it opens, so any later win stops at the first
  // test.
  engine::PlayerPrefs::SetInt("showRate", 1);
  rateIn_ = 0.5f;
}

void UiController::OpenInterShowPopup() {
  if (InterShowPopup) InterShowPopup->Show(true, true);
}

void UiController::OpenRoom() {
  if (!UiRoomScreen) return;
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
  if (UiMainLobbyScreen) UiMainLobbyScreen->Show(false, true);
  // Unlike OpenShop, this marks the lobby as closed, and no callback is set here to bring it back.
  // The upgrade panel's wish is left untouched, as in OpenShop.
  mainLobbyOpen = false;
  if (Upgrade) Upgrade->Show(false, true);
  UiRoomScreen->Show(true, true);
}

}  // namespace game
