#include "game/ui/ui_controller.h"

#include "engine/content/content.h"
#include "engine/content/settings.h"
#include "engine/storage/player_prefs.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_layout.h"
#include "game/foundation/constants.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_canvas.h"
#include "game/ui/ui_level_info.h"
#include "game/ui/ui_lose.h"
#include "game/ui/ui_main_lobby.h"
#include "game/ui/ui_show_role.h"
#include "game/ui/ui_time_countdown.h"
#include "game/ui/ui_top.h"
#include "game/ui/ui_setting.h"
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

engine::Canvas* UiController::LoadPlain(const std::string& screen) {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  std::string error;
  auto c = engine::LoadCanvasFile(LayoutFolder() + "/" + screen + ".json", error);
  if (!c) {
    ContentError(error);
    return nullptr;
  }
  if (c->name() != screen) {
    ContentError(LayoutFolder() + "/" + screen + ".json: names the screen '" + c->name() + "'");
    return nullptr;
  }
  return ui->Add(std::move(c));
}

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
  if (!engine::UiSystem::Instance()) ownUi_ = std::make_unique<engine::UiSystem>();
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
  // The wheel, the shop and the room come with their own screens; their buttons open nothing yet.
  if (Setting && UiMainLobbyScreen) settingSubs_.push_back(UiMainLobbyScreen->btnSetting->onClick.Subscribe([this] { Setting->Open(); }));
  if (Setting && UiTopScreen) settingSubs_.push_back(UiTopScreen->btnSetting->onClick.Subscribe([this] { Setting->Open(); }));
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
    for (const char* w : {"Movement", "lookArea"})
      if (!Hud->Find(w)) ContentError(LayoutFolder() + "/Hud.json: Hud/" + std::string(w) + " is missing from the layout");
  }
  if (UiTopScreen) UiTopScreen->Show(true, true);
}

void UiController::Init() {
  isInitialised = true;
  EnableJoystick(Constants::MAIN_JOINSTICK, false);
}

void UiController::Update() {
  float dt = engine::Time::unscaledDeltaTime();
  for (auto& s : screens_) s->OnUpdate(dt);
  if (rateIn_ > 0 && (rateIn_ -= dt) <= 0 && RateGame) RateGame->Show();
  UpdateHud();
}

void UiController::UpdateHud() {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui || !Hud) return;
  bool shown = movementJoystickEnabled || rotationJoystickShown;
  ui->Show(*Hud, shown);
  if (engine::Widget* j = Hud->Find("Movement")) j->SetActive(movementJoystickEnabled);
  if (engine::Widget* l = Hud->Find("lookArea")) l->SetActive(rotationJoystickShown);
}

void UiController::OpenLoading(bool isOpen) {
  loadingOpen = isOpen;
  if (engine::UiSystem* ui = engine::UiSystem::Instance(); ui && Loading) ui->Show(*Loading, isOpen);
}

void UiController::OpenMainLobby(bool isOpen) {
  mainLobbyOpen = isOpen;
  if (UiMainLobbyScreen) UiMainLobbyScreen->Show(isOpen, true);
}

void UiController::ShowUpgradePanel(bool isShown) { upgradePanelShown = isShown; }
void UiController::OpenChestKey(int rewardIndex) { chestKeyOpenedFor = rewardIndex; }

void UiController::OpenRoleChoice(bool isOpen) {
  roleChoiceOpen = isOpen;
  if (PopupChooseRoleScreen) {
    PopupChooseRoleScreen->Show(isOpen, true);
    return;
  }
  // Until the role popup exists, the choice is declined at once, as closing the popup
  // without a choice does: the level draws the role.
  if (isOpen && GameManager::Instance && GameManager::Instance->GameStateController()) {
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
  winOpen = true;
  loseOpen = false;
  winCoins = coins;
  if (!UiWinScreen) return;
  UiWinScreen->Show(true, true);
  UiWinScreen->Init(coins);
  OfferRating();
}

void UiController::OpenLose() {
  loseOpen = true;
  winOpen = false;
  if (UiLoseScreen) UiLoseScreen->Show(true, true);
}

void UiController::ShowHideButton(bool isShown) { hideButtonShown = isShown; }

void UiController::EnableJoystick(const std::string& name, bool enabled) {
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
  if (gm->GetDataLevel().displayLevel < engine::Settings::GetNumber("config_show_rate_game", 5)) return;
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
  mainLobbyOpen = false;
  UiRoomScreen->Show(true, true);
}

}  // namespace game
