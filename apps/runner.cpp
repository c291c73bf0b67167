#include "runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/content/content.h"
#include "engine/content/settings.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/net/file_cache.h"
#include "engine/net/http.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/sdk/local_ad_network.h"
#include "engine/ui/canvas.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/ui/lucky_wheel.h"
#include "game/ui/rotation_joystick.h"
#include "game/game/autoplay_steering.h"
#include "game/ui/ui_controller.h"
#include "game/ui/popup_chest_key.h"
#include "game/ui/ui_random.h"
#include "game/ui/ui_room.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/storage/player_prefs.h"
#include "game/game/content_registration.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/sound/sound_library.h"
#include "script.h"

namespace hidehunt {

bool OpenPrefs(const std::string& dataDir, bool fallBackToMemory) {
  std::string path = dataDir.empty() ? engine::PlayerPrefs::DefaultPath() : dataDir + "/prefs.db";
  std::string error;
  if (engine::PlayerPrefs::Open(path, &error)) return true;
  std::fprintf(stderr, "hidehunt: cannot use the save file: %s\n", error.c_str());
  if (!fallBackToMemory) return false;
  std::fprintf(stderr, "hidehunt: playing without saving; the save file is left as it is\n");
  engine::PlayerPrefs::OpenInMemory();
  return true;
}

namespace {

struct RunState {
  int levelsEnded = 0;
  int wins = 0;
  int losses = 0;
  bool failed = false;
  bool done = false;
  std::string failure;
};

game::GameFSM* Machine() {
  auto* gm = game::GameManager::Instance;
  return gm ? gm->GameStateController() : nullptr;
}

/// The state the game is in, once a level has announced itself at least once.
std::optional<game::GameState> CurrentState() {
  auto* fsm = Machine();
  if (!fsm || !fsm->HasEnteredAnyState()) return std::nullopt;
  return fsm->CurrentGameState();
}

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptCommand> cmds) : cmds_(std::move(cmds)) {}
  bool TakesScreenshots() const {
    for (auto& c : cmds_)
      if (c.kind == ScriptCommand::Kind::Screenshot) return true;
    return false;
  }

  /// Runs what it can this frame.
  void Step(RunState& st, engine::Runtime& rt) {
    while (!st.done && !st.failed) {
      if (index_ >= cmds_.size()) {
        st.done = true;
        return;
      }
      const ScriptCommand& c = cmds_[index_];
      if (!started_) {
        started_ = true;
        startTime_ = rt.time;
        pausedFor_ = 0;
        seenUnscaled_ = rt.unscaledTime;
      } else {
        // Frames in which game time stood still (the settings panel, the no-internet notice)
        // count at their real length, so a wait or a timeout ends while the game is paused.
        double frame = rt.unscaledTime - seenUnscaled_;
        seenUnscaled_ = rt.unscaledTime;
        if (rt.deltaTime == 0 && frame > 0) pausedFor_ += frame;
      }
      bool finished = Run(c, st, rt);
      if (!finished) return;
      ++index_;
      started_ = false;
    }
  }

 private:
  bool Fail(RunState& st, const ScriptCommand& c, const std::string& msg) {
    st.failed = true;
    st.failure = "script line " + std::to_string(c.line) + ": " + msg;
    return false;
  }

  bool Run(const ScriptCommand& c, RunState& st, engine::Runtime& rt) {
    using K = ScriptCommand::Kind;
    switch (c.kind) {
      case K::Wait: return rt.time + pausedFor_ + 1e-9 >= startTime_ + c.a;
      case K::Until: {
        auto want = game::GameStateFromName(c.text);
        if (!want) return Fail(st, c, "unknown game state '" + c.text + "'");
        auto now = CurrentState();
        auto* gm = game::GameManager::Instance;
        if (now && *now == *want && gm && gm->CurrentLevelManager()) return true;
        if (c.hasTimeout && rt.time + pausedFor_ >= startTime_ + c.a)
          return Fail(st, c, "until " + c.text + " timed out after " + std::to_string(c.a) + " s");
        return false;
      }
      case K::Start: {
        auto* gm = game::GameManager::Instance;
        if (!gm || !gm->CurrentLevelManager() || gm->IsLevelLoading()) return Fail(st, c, "start: no level is loaded");
        // The play button lives in the lobby: starting from anywhere else would restart the
        // level with no result for the one being played.
        auto now = CurrentState();
        if (!now || *now != game::GameState::LOBBY)
          return Fail(st, c, "start: the game is in " + (now ? std::string(game::GameStateName(*now)) : "no state") +
                                 ", not in the LOBBY");
        gm->StartCurrentLevel();
        return true;
      }
      case K::Tap: {
        engine::UiSystem* ui = engine::UiSystem::Instance();
        std::string cover;
        auto r = ui ? ui->Tap(c.text, &cover) : engine::UiSystem::TapResult::Unknown;
        if (r == engine::UiSystem::TapResult::Unknown) return Fail(st, c, "tap: unknown widget '" + c.text + "'");
        if (r == engine::UiSystem::TapResult::Hidden)
          return Fail(st, c, "tap: '" + c.text + "' is not shown (its screen is closed or it is inactive)");
        // A covered or disabled widget took the tap as a pointer would: nothing happens.
        if (r == engine::UiSystem::TapResult::Covered)
          engine::Log::Warning("tap " + c.text + ": the press landed on " + cover + ", which lies over it");
        return true;
      }
      case K::Stick: engine::Input::FeedJoystick("Movement", {c.a, c.b}); return true;
      case K::Look:
        // Through the look area while play shows it, as a finger would drag it.
        if (game::RotationJoystick* area = game::RotationJoystick::Instance; area && area->shown())
          area->ScriptedDrag({c.a, c.b});
        else
          engine::Input::FeedLook({c.a, c.b});
        return true;
      case K::Release: engine::Input::FeedRelease(); return true;
      case K::Screenshot: {
        engine::RenderSystem* rs = engine::RenderSystem::Find();
        if (!rs || rs->backend() == engine::RenderBackend::Null) return Fail(st, c, "screenshot: no renderer is running");
        if (!shotRequested_) {
          shotRequested_ = true;
          rs->RequestScreenshot(c.text);
          return false;
        }
        if (rs->screenshotStatus() == engine::ScreenshotStatus::Pending) return false;
        shotRequested_ = false;
        if (rs->screenshotStatus() == engine::ScreenshotStatus::Failed)
          return Fail(st, c, "screenshot " + c.text + ": " + rs->screenshotMessage());
        return true;
      }
      case K::Setting: {
        std::string name = c.text, member;
        if (size_t dot = name.find('.'); dot != std::string::npos) member = name.substr(dot + 1), name = name.substr(0, dot);
        nlohmann::json value = nlohmann::json::parse(c.json);
        if (!member.empty()) {
          const nlohmann::json* outer = engine::Settings::Member(name);
          nlohmann::json whole = outer && outer->is_object() ? *outer : nlohmann::json::object();
          whole[member] = std::move(value);
          value = std::move(whole);
        }
        engine::Settings::Set(name, std::move(value));
        // The ad network reads its members when it starts; a change reaches it at once.
        if (name == "adNetwork") engine::LocalAdNetwork::Get().SetConfig(engine::AdNetworkConfig::FromSettings());
        return true;
      }
      case K::Quit: st.done = true; return true;
      case K::Clock: engine::Clock::Advance(c.seconds); return true;
    }
    return true;
  }

  std::vector<ScriptCommand> cmds_;
  bool shotRequested_ = false;
  size_t index_ = 0;
  bool started_ = false;
  double startTime_ = 0;
  double pausedFor_ = 0;     // real seconds of paused frames since the command started
  double seenUnscaled_ = 0;  // real clock at the last look
};

/// Everything a run opens, closed once and in this order on every way out of RunGame: the
/// log listener (the runtime's own teardown writes nothing into the event log), the runtime
/// with all its objects, then the save and the event log, which those objects may still use
/// while they go.
class RunSession {
 public:
  RunSession() = default;
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  ~RunSession() { Close(); }

  engine::Runtime& StartRuntime() { return runtime_.emplace(); }
  void SetLogListener(int id) { logListener_ = id; }

  void Close() {
    if (closed_) return;
    closed_ = true;
    if (logListener_ >= 0) engine::Log::RemoveListener(logListener_);
    logListener_ = -1;
    runtime_.reset();
    engine::PlayerPrefs::Close();
    engine::EventLog::Close();
  }

 private:
  std::optional<engine::Runtime> runtime_;
  int logListener_ = -1;
  bool closed_ = false;
};

/// The built-in player: plays each level from the lobby and moves on after its result.
/// In play it works the movement stick: a human runs from the nearest monster (sliding
/// along walls as a player would), a monster runs at the nearest human, whom its weapon's
/// sight then strikes.
class AutoPlayer {
 public:
  void Step(engine::Runtime& rt, uint64_t seed) {
    auto* gm = game::GameManager::Instance;
    auto state = CurrentState();
    engine::UiSystem* ui = engine::UiSystem::Instance();
    if (!gm || !ui || !state || !gm->CurrentLevelManager() || gm->IsLevelLoading()) {
      hasLast_ = false;
      return;
    }
    if (!hasLast_ || last_ != *state) {
      hasLast_ = true;
      last_ = *state;
      since_ = rt.time;
      ++transitions_;
      if (*state == game::GameState::IN_GAME) ++plays_;
      if (*state == game::GameState::LOBBY) {
        ++lobbyVisits_;
        revives_ = 0;
      }
      if (*state == game::GameState::REVIVE) ++revives_;
    }
    // An ad on screen covers everything: a rewarded one is watched to its end, any other is
    // closed after a look; nobody steers meanwhile.
    if (engine::Canvas* ad = ui->FindCanvas("AdOverlay"); ad && ad->shown()) {
      engine::Input::FeedJoystick("Movement", {0, 0});
      if (Shown(ui, "AdOverlay/btnClose")) TapAfter(ui, "AdOverlay/btnClose", rt, 1.0);
      return;
    }
    if (*state == game::GameState::IN_GAME) steering_.Steer();
    // A message box first: it covers everything under it.
    if (Shown(ui, "PopupRateGame/btnNoThanks") || Shown(ui, "PopupRateGame/btnConfirm")) {
      // The rating prompt: four stars on some seeds (which close it), else not now.
      bool rate = seed % 2 == 0;
      if (rate && Shown(ui, "PopupRateGame/btnNoThanks")) TapAfter(ui, "PopupRateGame/star3", rt, 0.5);
      else TapAfter(ui, rate ? "PopupRateGame/btnConfirm" : "PopupRateGame/btnNoThanks", rt, 0.5);
      return;
    }
    if (Shown(ui, "PopupDialogCanvas/btnClose")) {
      TapAfter(ui, "PopupDialogCanvas/btnClose", rt, 0.3);
      return;
    }
    if (AnswerRewardPopups(ui, rt, (seed + transitions_) % 2 == 0)) return;
    if (*state == game::GameState::IN_GAME && rt.time - since_ > 2 && bonusPlay_ != plays_ &&
        (seed + plays_) % 3 == 0) {
      // In one play of three a bonus button, a different one each time it comes round; once a
      // play, tapped or not there to tap.
      static const char* const BONUSES[] = {"UiBonus/btnEye", "UiBonus/btnInvisible", "UiBonus/btnStealth",
                                            "UiBonus/btnWeapon"};
      const char* path = BONUSES[(seed + plays_ / 3) % 4];
      if (!Shown(ui, path)) {
        bonusPlay_ = plays_;
      } else {
        TapAfter(ui, path, rt, 0.5);
        if (pending_ != path) bonusPlay_ = plays_;
      }
      return;
    }
    if (*state == game::GameState::LOBBY && RoomVisit(ui, rt, seed)) {
      // Now and then the bot looks into the room first, and buys a piece it can afford.
    } else if (*state == game::GameState::CHOOSE_ROLE && Shown(ui, "PopupChooseRole/btNoThanks")) {
      bool video = (seed + transitions_) % 4 == 0;
      TapAfter(ui, video ? "PopupChooseRole/roleCard1" : "PopupChooseRole/btNoThanks", rt, 0.8);
    } else if (*state == game::GameState::LOBBY && Shown(ui, "UiMainLobby/btnHide")) {
      // On some visits an affordable upgrade first, once a visit (the stat by the seed).
      const char* upgrade = (seed + transitions_) % 2 == 0 ? "UIUpgrade/itemSpeed_btnAction" : "UIUpgrade/itemAtkSpeed_btnAction";
      if (upgradedOn_ != transitions_ && (seed + transitions_) % 3 != 1 && Shown(ui, upgrade)) {
        if (TapAfter(ui, upgrade, rt, 0.3)) upgradedOn_ = transitions_;
        return;
      }
      // Now and then (every fourth lobby) the bot takes the lobby's rewards before it plays.
      bool visit = lobbyVisits_ % LOBBY_REWARD_VISIT_EVERY == 0;
      if (!visit || !VisitLobbyRewards(ui, gm, rt)) TapAfter(ui, "UiMainLobby/btnHide", rt, 0.5);
    } else if (*state == game::GameState::END_GAME) {
      engine::Input::FeedJoystick("Movement", {0, 0});
      // On some seeds the bot takes the video: the multiplied coins, or a revive.
      bool video = (seed + transitions_) % 3 == 0;
      if (Shown(ui, "UiWin/btnCollectGold"))
        TapAfter(ui, video && Shown(ui, "UiWin/btnX3Coin") ? "UiWin/btnX3Coin" : "UiWin/btnCollectGold", rt, 1.0);
      else if (Shown(ui, "UiLose/btnRetry"))
        // At most one revive a level: a revive, its play and its loss are three transitions, so the
        // seed's choice alone would take the video every time.
        TapAfter(ui, video && revives_ == 0 && Shown(ui, "UiLose/btnSkipLevel") ? "UiLose/btnSkipLevel" : "UiLose/btnRetry",
                 rt, 1.0);
    }
  }

 private:
  /// The reward popups cover the screens under them: claim or decline the reward (by video on
  /// some seeds), open every chest a key opens, and refill the keys by video on some seeds.
  bool AnswerRewardPopups(engine::UiSystem* ui, engine::Runtime& rt, bool video) {
    if (Shown(ui, "PopupRewardEndGame/btnVideo")) {
      TapAfter(ui, video ? "PopupRewardEndGame/btnVideo" : "PopupRewardEndGame/btnClose", rt, 0.8);
      return true;
    }
    if (Shown(ui, "PopupRewardEndGame/btnClaim")) {
      TapAfter(ui, video ? "PopupRewardEndGame/btnX2" : "PopupRewardEndGame/btnClaim", rt, 0.8);
      return true;
    }
    engine::Canvas* chest = ui->FindCanvas("PopupChestKey");
    if (!chest || !chest->shown()) return false;
    auto* gm = game::GameManager::Instance;
    if (gm && gm->GetProfile() && gm->GetProfile()->GetKey() > 0) {
      for (int i = 0; i < game::PopupChestKey::CHEST_COUNT; ++i) {
        chestPath_ = "PopupChestKey/btnChest" + std::to_string(i);
        if (Shown(ui, chestPath_.c_str())) {
          TapAfter(ui, chestPath_.c_str(), rt, 0.4);
          return true;
        }
      }
    }
    if (video && Shown(ui, "PopupChestKey/btnVideo")) TapAfter(ui, "PopupChestKey/btnVideo", rt, 0.6);
    else if (Shown(ui, "PopupChestKey/btnDone")) TapAfter(ui, "PopupChestKey/btnDone", rt, 0.6);
    else if (Shown(ui, "PopupChestKey/btnClose")) TapAfter(ui, "PopupChestKey/btnClose", rt, 0.6);
    return true;
  }
  std::string chestPath_;
  /// Takes the lobby's free rewards by tapping, as a player would: the daily gift when it is
  /// there, and a free spin of the wheel, watched to its end before closing. False when
  /// there is nothing to take and play can go on.
  bool VisitLobbyRewards(engine::UiSystem* ui, game::GameManager* gm, engine::Runtime& rt) {
    game::UiController* controller = gm->GetUiController();
    game::LuckyWheel* wheel = controller ? controller->LuckeyWheel : nullptr;
    if (wheel && wheel->IsShow()) {
      if (Shown(ui, "LuckyWheel/btnFreeSpin")) TapAfter(ui, "LuckyWheel/btnFreeSpin", rt, 0.5);
      else if (!wheel->IsSpinning()) TapAfter(ui, "LuckyWheel/btnClose", rt, 1.0);
      return true;
    }
    if (Shown(ui, "DailyGiftUI/btnReward")) {
      TapAfter(ui, "DailyGiftUI/btnReward", rt, 0.5);
      return true;
    }
    if (wheel && game::LuckyWheel::FreeSpinWaitLeft() == 0 && Shown(ui, "UiMainLobby/btnLuckySpin")) {
      TapAfter(ui, "UiMainLobby/btnLuckySpin", rt, 0.5);
      return true;
    }
    return false;
  }
  /// In the lobby, one visit in three: open the room, buy one piece offered for coins when
  /// there is one, and go back. Answers whether the visit is still going on.
  bool RoomVisit(engine::UiSystem* ui, engine::Runtime& rt, uint64_t seed) {
    if (roomVisitedAt_ == transitions_) return false;
    if (Shown(ui, "UiRoom/btnBack")) {
      if (!roomBought_) {
        auto* room = game::GameManager::Instance->uiController ? game::GameManager::Instance->uiController->UiRoomScreen : nullptr;
        for (int i = 0; room && i < game::UiRoom::ITEM_COUNT; ++i) {
          const game::UIItem& item = room->UIItems[static_cast<size_t>(i)];
          if (!item.CoinOffered() || !item.buyBtn->IsInteractable()) continue;
          roomPath_ = "UiRoom/item" + std::to_string(i);
          TapAfter(ui, roomPath_.c_str(), rt, 1.5);
          if (pending_.empty()) roomBought_ = true;
          return true;
        }
      }
      TapAfter(ui, "UiRoom/btnBack", rt, 2.0);
      if (pending_.empty()) roomVisitedAt_ = transitions_;
      return true;
    }
    if ((seed + transitions_) % 3 != 1 || !Shown(ui, "UiMainLobby/btnRoom")) return false;
    roomBought_ = false;
    TapAfter(ui, "UiMainLobby/btnRoom", rt, 0.5);
    return true;
  }
  uint64_t roomVisitedAt_ = ~uint64_t{0};
  bool roomBought_ = false;
  std::string roomPath_;

  static bool Shown(engine::UiSystem* ui, const char* path) {
    engine::Widget* w = ui->FindPath(path);
    engine::Canvas* c = ui->FindCanvas(std::string_view(path).substr(0, std::string_view(path).find('/')));
    return w && c && c->shown() && w->activeInHierarchy() && w->IsInteractable();
  }
  /// Taps `path` once it has been tappable for `delay` seconds of real time, as a player
  /// who reads the screen first would; true when it tapped.
  bool TapAfter(engine::UiSystem* ui, const char* path, engine::Runtime& rt, double delay) {
    if (pending_ != path) {
      pending_ = path;
      sinceReal_ = rt.unscaledTime;
    }
    if (rt.unscaledTime - sinceReal_ + 1e-9 < delay) return false;
    ui->Tap(path);
    pending_.clear();
    sinceReal_ = rt.unscaledTime;
    return true;
  }
  std::string pending_;
  double sinceReal_ = 0;
  uint64_t plays_ = 0;      ///< times play (IN_GAME) was entered
  uint64_t bonusPlay_ = 0;  ///< the play in which a bonus was last tried
  uint64_t transitions_ = 0;
  static constexpr uint64_t LOBBY_REWARD_VISIT_EVERY = 4;
  uint64_t lobbyVisits_ = 0;
  int revives_ = 0;  ///< revives since the last lobby
  uint64_t upgradedOn_ = ~uint64_t{0};  ///< the lobby visit (transition count) of the last upgrade
  bool hasLast_ = false;
  game::AutoplaySteering steering_;
  game::GameState last_ = game::GameState::LOBBY;
  double since_ = 0;
};

/// Keyboard shortcuts of the desktop window: Enter is the lobby's play button, Esc pauses.
void DesktopControls(engine::RenderSystem& rs, bool& quit) {
  using engine::Input;
  using engine::KeyCode;
  auto* gm = game::GameManager::Instance;
  auto state = CurrentState();
  if (rs.windowShouldClose()) quit = true;
  if (Input::GetKeyDown(KeyCode::F11)) rs.ToggleFullscreen();
  if (!gm || !state) return;
  if (Input::GetKeyDown(KeyCode::Return)) {
    engine::UiSystem* ui = engine::UiSystem::Instance();
    if (ui && *state == game::GameState::LOBBY) ui->Tap("UiMainLobby/btnHide");
  }
  if (Input::GetKeyDown(KeyCode::Escape)) {
    if (engine::Time::timeScale() == 0) gm->Resume();
    else gm->Pause();
  }
}

/// What the corner read-out shows of the level's counts, the same text in the summary.
std::string CountsLine(const game::LevelManager& level) {
  return "humans " + std::to_string(level.HumanCount()) + "   monsters " + std::to_string(level.ZombieCount());
}

/// The pause notice, over the screens.
void DrawPaused(engine::RenderSystem& rs) {
  if (engine::Time::timeScale() != 0 || !CurrentState()) return;
  // The settings panel pauses the game and says so itself.
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (engine::Canvas* c = ui ? ui->FindCanvas("UISetting") : nullptr; c && c->shown()) return;
  // So does the no-internet notice.
  if (engine::Canvas* c = ui ? ui->FindCanvas("PopupNoInternet") : nullptr; c && c->shown()) return;
  rs.SetOverlayLayer(1000);
  rs.DrawText("Paused (Esc)", rs.width() * 0.5f, rs.height() * 0.45f, 36, engine::Color::white(),
              engine::TextAlignment::Center);
  rs.SetOverlayLayer(0);
}

}  // namespace

int RunGame(const RunOptions& opt) {
  std::optional<ScriptPlayer> script;
  if (!opt.scriptPath.empty()) {
    std::string error;
    auto cmds = ParseScript(opt.scriptPath, error);
    if (!cmds) {
      std::fprintf(stderr, "hidehunt: %s\n", error.c_str());
      return 2;
    }
    script.emplace(std::move(*cmds));
  }
  if (!opt.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opt.dataDir, ec);
  }
  if (!opt.eventsPath.empty()) {
    std::string error;
    if (!engine::EventLog::Open(opt.eventsPath, &error)) {
      std::fprintf(stderr, "hidehunt: %s\n", error.c_str());
      return 2;
    }
  }

  int status = 0;
  RunSession session;
  {
    engine::Runtime& rt = session.StartRuntime();
    engine::Random::InitState(opt.seed);
    game::UiRandom::InitState(opt.seed);
    session.SetLogListener(engine::Log::AddListener([](engine::LogSeverity s, std::string_view text) {
      if (s >= engine::LogSeverity::Warning)
        engine::EventLog::Emit("log", {{"severity", engine::LogSeverityName(s)}, {"text", std::string(text)}});
    }));
    OpenPrefs(opt.dataDir, true);

    // Navigation meshes bake when a level scene loads; the bakes are cached beside the save.
    engine::NavMeshSystem* nav = engine::NavMeshSystem::Get();
    if (!opt.dataDir.empty()) nav->SetCacheDirectory(opt.dataDir + "/navcache");
    if (!opt.dataDir.empty()) game::SoundLibrary::SetCacheDirectory(opt.dataDir + "/musiccache");
    engine::FileCache::SetDataFolder(opt.dataDir);
    engine::ContentDatabase db;
    game::RegisterGameContent();
    std::string error;
    if (!db.Open(opt.contentDir, &error)) {
      std::fprintf(stderr, "hidehunt: %s\n", error.c_str());
      return 2;
    }
    if (!engine::Settings::Load(opt.contentDir, opt.settingsPath, &error)) {
      std::fprintf(stderr, "hidehunt: %s\n", error.c_str());
      return 2;
    }
    auto loadedSub = engine::SceneManager::sceneLoaded().Subscribe(
        [](engine::Scene* s, engine::LoadSceneMode) { engine::EventLog::Emit("scene_loaded", {{"build_index", s->buildIndex}}); });

    // The screens' event system: made before the first scene, so the first screen shown is logged.
    engine::UiSystem uiSystem;
    uiSystem.SetScreenSize(opt.width, opt.height);
    auto screenSub = uiSystem.screenShown.Subscribe([](const std::string& screen, bool shown) {
      engine::EventLog::Emit("screen", {{"screen", screen}, {"shown", shown}});
    });
    RunState st;
    engine::Subscription levelEndSub;
    AutoPlayer autoPlayer;
    // Nobody listens to a headless run: it opens no sound device (and renders no music)
    // unless HH_AUDIO asks for one, as the capture checks do.
    if (opt.headless) setenv("HH_AUDIO", "null", 0);
    engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);
    double maxSeconds = opt.maxSeconds;
    if (maxSeconds < 0 && opt.levels < 0 && !script && !opt.autoplay && opt.headless && opt.screenshotPath.empty())
      maxSeconds = 30;  // a plain headless run

    engine::Input::Reset();
    // A window when asked for one; an offscreen context when pictures are wanted headless.
    std::unique_ptr<engine::RenderSystem> renderer;
    bool wantsPictures = !opt.screenshotPath.empty() || (script && script->TakesScreenshots());
    if (!opt.headless || wantsPictures) {
      engine::RenderConfig rc;
      rc.backend = opt.headless ? engine::RenderBackend::Offscreen : engine::RenderBackend::Window;
      rc.width = opt.width;
      rc.height = opt.height;
      rc.vsync = !opt.headless;
      std::string rerr;
      renderer = engine::RenderSystem::Create(rc, &rerr);
      if (!renderer) {
        std::fprintf(stderr, "hidehunt: cannot open the renderer: %s\n", rerr.c_str());
        if (wantsPictures) return 2;
        std::fprintf(stderr, "hidehunt: playing headless instead\n");
      }
      // Nobody sees a headless frame: only those a screenshot waits for are drawn.
      if (renderer && opt.headless) renderer->SetDrawOnlyForScreenshots(true);
    }
    // Sight cones are drawn only where frames are: without a renderer a sweep answers the
    // targets alone.
    game::FieldOfView::SetConesDrawn(renderer != nullptr);
    bool windowed = renderer && renderer->backend() == engine::RenderBackend::Window;
    bool shotRequested = false;
    auto lastWall = std::chrono::steady_clock::now();
    // HH_FRAME_STATS=1: the window's frame times past the first 3 s (the lobby and the level's
    // load), summed up on stderr at the end, to measure the real window rather than a scene.
    const char* statsEnv = std::getenv("HH_FRAME_STATS");
    bool frameStats = windowed && statsEnv && std::string_view(statsEnv) == "1";
    std::vector<float> frameTimes;
    if (frameStats) frameTimes.reserve(1 << 16);
    while (!st.done && !st.failed) {
      // Without a window to poll, scripted input reaches the game frame by frame from here.
      if (!renderer) engine::Input::NewFrame(static_cast<float>(rt.unscaledTime));
      float dt = opt.frameTime;
      if (windowed) {
        auto now = std::chrono::steady_clock::now();
        float wall = std::chrono::duration<float>(now - lastWall).count();
        dt = std::min(0.1f, wall);
        lastWall = now;
        if (frameStats && rt.time >= 3.0 && frameTimes.size() < frameTimes.capacity()) frameTimes.push_back(wall);
      }
      if (renderer) {
        uiSystem.Draw(*renderer);
        DrawPaused(*renderer);
      }
      rt.Step(dt);
      if (windowed) uiSystem.ProcessInput();
      if (windowed) {
        bool quit = false;
        DesktopControls(*renderer, quit);
        if (quit) st.done = true;
      }
      if (!opt.screenshotPath.empty()) {
        if (!shotRequested && rt.time + 1e-9 >= opt.screenshotAt) {
          shotRequested = true;
          renderer->RequestScreenshot(opt.screenshotPath);
        } else if (shotRequested && renderer->screenshotStatus() != engine::ScreenshotStatus::Pending) {
          if (renderer->screenshotStatus() == engine::ScreenshotStatus::Failed) {
            st.failed = true;
            st.failure = "screenshot " + opt.screenshotPath + ": " + renderer->screenshotMessage();
          }
          st.done = true;
        }
      }
      if (!levelEndSub.Active() && game::GameManager::Instance) {
        levelEndSub = game::GameManager::Instance->OnLevelEnd.Subscribe([&st](game::LevelResult r) {
          ++st.levelsEnded;
          st.wins += r == game::LevelResult::Win;
          st.losses += r == game::LevelResult::Lose;
        });
      }
      if (db.errorCount > 0) {
        // Broken content is reported, and the run stops before it plays on broken data.
        st.failed = true;
        st.failure = "the content has errors (see above)";
        status = 2;
        break;
      }
      if (script) script->Step(st, rt);
      if (opt.autoplay) autoPlayer.Step(rt, opt.seed);
      if (opt.levels >= 0 && st.levelsEnded >= opt.levels) st.done = true;
      if (maxSeconds >= 0 && rt.time + 1e-9 >= maxSeconds) st.done = true;
    }
    if (st.failed) {
      std::fprintf(stderr, "hidehunt: %s\n", st.failure.c_str());
      if (status == 0) status = 1;
    }
    if (frameStats && !frameTimes.empty()) {
      double sum = 0;
      for (float f : frameTimes) sum += f;
      std::sort(frameTimes.begin(), frameTimes.end());
      float median = frameTimes[frameTimes.size() / 2];
      float p95 = frameTimes[std::min(frameTimes.size() - 1, frameTimes.size() * 95 / 100)];
      std::fprintf(stderr, "hidehunt: frame stats: %zu frames, %.1f fps, median %.2f ms, p95 %.2f ms, %s\n",
                   frameTimes.size(), frameTimes.size() / sum, median * 1e3, p95 * 1e3, renderer->rendererInfo().c_str());
    }
    rt.Quit();
    engine::Http::Shutdown();
    renderer.reset();
    if (opt.summary) {
      auto state = CurrentState();
      auto* gm = game::GameManager::Instance;
      std::printf("Hide & Hunt headless run: %.1f s of game time, %d level(s) played, %d won, %d lost\n", rt.time,
                  st.levelsEnded, st.wins, st.losses);
      if (gm && gm->GetProfile())
        std::printf("Profile: level %d (display %d, %s), coins %d, keys %d\n", gm->GetDataLevel().level,
                    gm->GetDataLevel().displayLevel, std::string(game::LevelTypeName(gm->GetDataLevel().levelType)).c_str(),
                    gm->GetProfile()->GetGold(), gm->GetProfile()->GetKey());
      if (state) std::printf("Final state: %s\n", std::string(game::GameStateName(*state)).c_str());
      if (gm && gm->CurrentLevelManager()) std::printf("Level counts: %s\n", CountsLine(*gm->CurrentLevelManager()).c_str());
    }
    levelEndSub.Reset();
  }
  session.Close();
  return status;
}

}  // namespace hidehunt
