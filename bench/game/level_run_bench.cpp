// A whole normal level played headless: level 1 as shipped (11 characters) and the same map
// with 50, 100 and 200 characters, the player steered the way the built-in autoplay steers
// it, seed 1, fixed 1/60 s frames. Loading and the lobby are outside the timing; each
// iteration is one frame of play. Reported: µs a frame, and game seconds per wall second.
// PlayLevelDrawn is the window's frame of the same level: 1280x720 offscreen (llvmpipe here),
// sight cones and the HUD drawn, each frame finished with glFinish.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "counting_new.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_system.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/characters/ragdoll_controller.h"
#include "game/collectibles/collectible.h"
#include "game/game/autoplay_steering.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/level_map.h"
#include "game/player_data/player_data_manager.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Level 1 with `characters` in it: its groups scaled (the shipped share of monsters) and, past
/// its own spawns, more spawns on free floor cells spread evenly over the map. The map file's
/// own limit on characters is a content rule; the engine has none, so this builds past it.
bool ScaledLevel(int characters, engine::Json& out, std::string& errors) {
  std::string path = std::string(HH_CONTENT_DIR) + "/levels/level_1.map";
  game::LevelMap map;
  std::vector<game::LevelMapError> found;
  if (!game::LevelMapParser::Parse(ReadFile(path), map, found)) {
    errors = game::LevelMapParser::Format(path, found);
    return false;
  }
  int total = map.CharacterCount();
  if (characters != total) {
    int monsters = 0;
    for (auto& [role, count] : map.groups)
      if (role == game::Role::Monster) monsters += count;
    int scaledMonsters = std::max(1, static_cast<int>(std::lround(double(monsters) * characters / total)));
    map.groups = {{game::Role::Human, characters - scaledMonsters}, {game::Role::Monster, scaledMonsters}};
    std::vector<std::pair<int, int>> free;
    for (int r = 0; r < map.Height(); ++r)
      for (int c = 0; c < map.Width(); ++c)
        if (map.rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '.') free.push_back({r, c});
    int spawns = 0;
    for (auto& s : map.spots) spawns += s.symbol == 'S';
    int more = characters - spawns;
    for (int i = 0; i < more && !free.empty(); ++i) {
      auto [r, c] = free[static_cast<size_t>(i) * free.size() / static_cast<size_t>(more)];
      map.spots.push_back({'S', r, c, 0});
    }
  }
  out = game::LevelMapParser::ToScene(map);
  return true;
}

std::optional<game::GameState> State() {
  auto* gm = game::GameManager::Instance;
  auto* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm || !fsm->HasEnteredAnyState()) return std::nullopt;
  return fsm->CurrentGameState();
}


class LevelRun {
 public:
  explicit LevelRun(int characters, bool drawn = false) {
    engine::Log::SetEchoLevel(engine::LogSeverity::Error);
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    // A player past the tutorial, on normal level 1.
    game::DataLevel data;
    data.level = 1;
    data.levelType = game::LevelType::NormalLevel;
    data.levelCountToBonus = 5;
    data.bonusStepInterstitialIndex = 0;
    data.displayLevel = 2;
    engine::PlayerPrefs::SetString(std::string(game::PlayerDataManager::KEY_DATA_LEVEL),
                                   engine::JsonUtility::ToJson(data));
    rt_.emplace();
    engine::Random::InitState(1);
    if (drawn) {
      std::string rerr;
      renderer_ = engine::RenderSystem::Create({engine::RenderBackend::Offscreen, 1280, 720, "bench", false, false, false}, &rerr);
      if (!renderer_) {
        error_ = "no GL context: " + rerr;
        return;
      }
      // The screens' system before the first scene, as the game makes it.
      ui_.emplace();
      ui_->SetScreenSize(1280, 720);
    }
    // As a headless run, nothing draws the sight cones; as a window, they are drawn.
    game::FieldOfView::SetConesDrawn(drawn);
    game::RegisterGameContent();
    engine::ContentDatabase::sceneConverters[".map"] = [characters](const std::string&, const std::string&,
                                                                    engine::Json& out, std::string& errors) {
      return ScaledLevel(characters, out, errors);
    };
    std::string error;
    ok_ = db_.Open(HH_CONTENT_DIR, &error);
    if (!ok_) {
      error_ = error;
      return;
    }
    engine::Input::Reset();
    engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);
    ok_ = ReachPlay();
  }
  ~LevelRun() {
    ui_.reset();
    renderer_.reset();
    rt_.reset();
    engine::PlayerPrefs::Close();
    game::RegisterGameContent();
    game::FieldOfView::SetConesDrawn(true);
  }

  bool ok() const { return ok_; }
  engine::RenderSystem* renderer() const { return renderer_.get(); }
  const std::string& error() const { return error_; }

  /// One frame of play; false when the level has left play (won, lost). Kept out of line so
  /// that a profiler can count the timed frames alone (callgrind --toggle-collect).
  [[gnu::noinline]] bool Frame() {
    engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
    if (renderer_) ui_->Draw(*renderer_);
    rt_->Step(FRAME);
    if (State() != game::GameState::IN_GAME) return false;
    steering_.Steer();
    return true;
  }

  /// Plays on to the next level's start: the result screen, the next load, the lobby.
  bool ReachPlay() {
    for (int i = 0; i < 60 * 120; ++i) {
      auto* gm = game::GameManager::Instance;
      auto state = State();
      if (gm && state && gm->CurrentLevelManager() && !gm->IsLevelLoading()) {
        if (*state == game::GameState::IN_GAME) return true;
        // Drawn, the lobby's play button starts the level, so its screen leaves as in the game.
        if (*state == game::GameState::LOBBY) {
          if (ui_) ui_->Tap("UiMainLobby/btnHide");
          else gm->StartCurrentLevel();
        }
        // A level that lets the player choose a role asks first: the level's own role is played.
        if (*state == game::GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
          gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
        if (*state == game::GameState::END_GAME) {
          engine::Input::FeedJoystick("Movement", {0, 0});
          gm->LoadLevel();
        }
      }
      engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
      if (renderer_) ui_->Draw(*renderer_);
      rt_->Step(FRAME);
      if (db_.errorCount > 0) break;
    }
    error_ = "the level did not reach play";
    return false;
  }

  /// Loads the current level again from play and starts it: the unload, the load, the lobby
  /// and the role shown, which is where the level's characters are spawned. Frames stepped.
  int RestartLevel() {
    auto* gm = game::GameManager::Instance;
    if (!gm) return -1;
    gm->LoadLevel();
    int frames = 0;
    for (; frames < 600; ++frames) {
      engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
      rt_->Step(FRAME);
      auto state = State();
      if (state == game::GameState::LOBBY && gm->CurrentLevelManager() && !gm->IsLevelLoading()) break;
    }
    if (State() != game::GameState::LOBBY) return -1;
    gm->StartCurrentLevel();
    if (State() == game::GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
      gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
    engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
    rt_->Step(FRAME);
    return State() == game::GameState::SHOW_ROLE ? frames + 1 : -1;
  }

  /// A digest of what a frame's events change: objects made and freed, each character's life,
  /// role, zombie state and ragdoll, the pick-ups on offer. Differs across a frame with one.
  uint64_t EventMark() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(rt_->ObjectsMade()));
    mix(static_cast<uint64_t>(rt_->ObjectsRemoved()));
    auto* gm = game::GameManager::Instance;
    if (game::LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr)
      for (game::Character* c : level->Characters())
        mix(static_cast<uint64_t>(c->IsAlive()) | static_cast<uint64_t>(c->GetRole()) << 1 |
            static_cast<uint64_t>(c->GetZombieState()) << 8 |
            static_cast<uint64_t>(c->ragdollController && c->ragdollController->Active()) << 16);
    // The pick-ups are gathered again only when an object was made or freed since the last
    // look: the whole-scene search costs more than a 200-character frame.
    if (rt_->ObjectsMade() != markMade_ || rt_->ObjectsRemoved() != markRemoved_) {
      markMade_ = rt_->ObjectsMade();
      markRemoved_ = rt_->ObjectsRemoved();
      markCollectibles_ = rt_->FindObjectsOfType<game::Collectible>(true);
    }
    for (game::Collectible* c : markCollectibles_)
      mix(static_cast<uint64_t>(c->isAlive) | static_cast<uint64_t>(c->gameObject()->activeInHierarchy()) << 1);
    return h;
  }

  int Characters() {
    auto* gm = game::GameManager::Instance;
    auto* level = gm ? gm->CurrentLevelManager() : nullptr;
    return level ? static_cast<int>(level->Characters().size()) : 0;
  }

 private:
  std::optional<engine::Runtime> rt_;
  std::unique_ptr<engine::RenderSystem> renderer_;
  std::optional<engine::UiSystem> ui_;
  engine::ContentDatabase db_;
  game::AutoplaySteering steering_;  // the executable's autoplay steering
  std::vector<game::Collectible*> markCollectibles_;  // EventMark's pick-ups, and when gathered
  long markMade_ = -1, markRemoved_ = -1;
  bool ok_ = false;
  std::string error_;
};

void PlayLevel(benchmark::State& state) {
  LevelRun run(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!run.ok()) {
    state.SkipWithError(run.error().c_str());
    return;
  }
  state.counters["characters"] = run.Characters();
  int restarts = 0;
  double wall = 0;
  engine::NavMeshSystem* nav = engine::NavMeshSystem::Find();
  const int carves0 = nav ? nav->carveCount() : 0, searches0 = nav ? nav->pathSearchCount() : 0;
  long allocs = 0;
  // Steady play: a frame with no event (death, turn, rise, spawn, pick-up, object made or freed)
  // in it or the two before, as the steady-play allocation test counts it.
  long steadyFrames = 0, steadyAllocs = 0;
  int sinceEvent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t before = run.EventMark();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    long frameAllocs = 0;
    bool playing;
    {
      test_support::AllocScope counted;
      playing = run.Frame();
      frameAllocs = counted.count();
    }
    allocs += frameAllocs;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    sinceEvent = run.EventMark() != before || !playing ? 0 : sinceEvent + 1;
    if (sinceEvent > 2) {
      ++steadyFrames;
      steadyAllocs += frameAllocs;
    }
    state.ResumeTiming();
    if (!playing) {
      state.PauseTiming();
      ++restarts;
      if (!run.ReachPlay()) state.SkipWithError(run.error().c_str());
      state.ResumeTiming();
    }
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = wall / frames * 1e6;
  state.counters["x_realtime"] = frames * FRAME / wall;
  state.counters["fps"] = frames / wall;
  state.counters["restarts"] = restarts;
  // Heap allocations through operator new in the timed frames (Bullet's and Detour's own
  // allocators go to malloc and are not counted).
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
  state.counters["steady_frames"] = static_cast<double>(steadyFrames) / frames;
  state.counters["steady_allocs_per_frame"] = steadyFrames ? static_cast<double>(steadyAllocs) / steadyFrames : 0.0;
  if (nav) {
    // Navigation work a frame: holes re-cut (each rebuilds tiles) and path searches.
    state.counters["carves_per_frame"] = (nav->carveCount() - carves0) / frames;
    state.counters["searches_per_frame"] = (nav->pathSearchCount() - searches0) / frames;
  }
  if (engine::RenderSystem* rs = run.renderer()) {
    // The last frame, to look at: the level, the cones and the HUD.
    state.SetLabel(rs->rendererInfo());
    rs->RequestScreenshot("/tmp/hh_bench_level_" + std::to_string(state.range(0)) + ".png");
    run.Frame();
  }
}
// 20 s of play for each size: long enough for chases, kills and renewals to happen.
// Args: characters, drawn.
BENCHMARK(PlayLevel)->Args({11, 0})->Args({50, 0})->Args({100, 0})->Args({200, 0})->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayLevel)->Name("PlayLevelDrawn")->Args({11, 1})->Iterations(600)->Unit(benchmark::kMillisecond);

// The start of level 1 during play: the first (the game's own start, the start scene, the
// first level) as a counter, and each later one (level 1 again from play) as an iteration.
void LevelStart(benchmark::State& state) {
  auto t0 = std::chrono::steady_clock::now();
  LevelRun run(static_cast<int>(state.range(0)));
  double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!run.ok()) {
    state.SkipWithError(run.error().c_str());
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    frames = run.RestartLevel();
    if (frames < 0) {
      state.SkipWithError("the level did not start again");
      break;
    }
  }
  state.counters["first_ms"] = first * 1e3;
  state.counters["frames"] = frames;
  state.counters["characters"] = run.Characters();
}
BENCHMARK(LevelStart)->Arg(11)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
