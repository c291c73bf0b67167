// One frame of sight sweeps for 11 and 200 armed characters (cones and corridors) standing
// on floor strips among crates, with the rays answered by the sweep's caster and, for
// comparison, each cast through the physics world; and the same number of rays cast straight
// through Bullet, to price the engine's ray wrapper.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/characters/sight_caster.h"
#include "game/weapons/cone_fov_weapon.h"
#include "game/weapons/fov_data.h"
#include "game/weapons/weapons_registration.h"

namespace {

constexpr int MASK = 1 | (1 << 9) | (1 << 11) | (1 << 13);

struct Crowd {
  engine::Runtime rt;
  std::vector<game::Character*> armed;
  int raysPerFrame = 0;

  explicit Crowd(int count) {
    game::RegisterWeaponsContent();
    engine::Log::SetEchoLevel(engine::LogSeverity::Warning);
    int side = 1;
    while (side * side < count) ++side;
    // Floor strips a row of characters wide, as a level's rows are, and a crate between every
    // four characters; the characters stand a little above the floor, as they do in play.
    auto box = [](engine::Vector3 centre, engine::Vector3 size) {
      auto* b = engine::GameObject::Create("Box");
      b->transform()->set_position(centre);
      b->AddComponent<engine::BoxCollider>()->set_size(size);
    };
    for (int row = 0; row < side; ++row)
      box({static_cast<float>(side) * 1.25f, -0.5f, static_cast<float>(row) * 2.5f}, {static_cast<float>(side) * 2.5f + 4, 1, 2.5f});
    for (int i = 0; i < count; i += 4)
      box({static_cast<float>(i % side) * 2.5f + 1.25f, 0.6f, static_cast<float>(i / side) * 2.5f + 1.25f}, {1.2f, 1.2f, 1.2f});
    for (int i = 0; i < count; ++i) {
      auto* go = engine::GameObject::Create("C");
      go->tag = "Player";
      go->layer = 9;
      go->transform()->set_position({static_cast<float>(i % side) * 2.5f, 0.02f, static_cast<float>(i / side) * 2.5f});
      go->transform()->set_rotation(engine::Quaternion::Euler(0, static_cast<float>(i * 37 % 360), 0));
      auto* body = engine::GameObject::Create("Body", go->transform());
      body->transform()->set_localPosition({0, 1, 0});
      body->AddComponent<engine::CapsuleCollider>();
      auto* c = go->AddComponent<game::Character>();
      c->fovBlockLayer = MASK;
      // A fifth hunters, the rest half monsters, half swords.
      game::Role role = i % 5 == 0 ? game::Role::Hunter : i % 2 ? game::Role::Monster : game::Role::Sword;
      c->SetRole(role);
      body->layer = role == game::Role::Monster ? 13 : 9;
      armed.push_back(c);
      raysPerFrame += role == game::Role::Hunter ? 8 : static_cast<const game::ConeFOVData*>(game::WeaponGeometry::For(role))->rayCount;
    }
    rt.Step(0.016f);
    engine::Physics::SyncTransforms();
  }
  void Frame() {
    for (game::Character* c : armed) c->GetWeapon()->OnUpdate();
  }
};

void SightFrame(benchmark::State& state, bool shapeRays) {
  Crowd crowd(static_cast<int>(state.range(0)));
  game::FieldOfView::SetShapeRays(shapeRays);
  for (auto _ : state) crowd.Frame();
  game::FieldOfView::SetShapeRays(true);
  state.counters["rays/frame"] = crowd.raysPerFrame;
  state.counters["ns/ray"] = benchmark::Counter(static_cast<double>(crowd.raysPerFrame) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_SightFrame(benchmark::State& s) { SightFrame(s, true); }
void BM_SightFrameWorldRays(benchmark::State& s) { SightFrame(s, false); }
BENCHMARK(BM_SightFrame)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SightFrameWorldRays)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same ray count through Physics::Raycast and straight through Bullet.
void RayBench(benchmark::State& state, bool raw) {
  Crowd crowd(static_cast<int>(state.range(0)));
  btDiscreteDynamicsWorld* world = engine::PhysicsWorld::Get()->bulletWorld();
  std::vector<std::pair<engine::Vector3, engine::Vector3>> rays;
  for (game::Character* c : crowd.armed) {
    engine::Transform* t = c->transform();
    int n = crowd.raysPerFrame / static_cast<int>(crowd.armed.size());
    for (int k = 0; k < n; ++k) {
      float a = (45.0f + 90.0f * static_cast<float>(k) / static_cast<float>(n)) * engine::Mathf::Deg2Rad;
      rays.push_back({t->position(), t->TransformDirection({std::cos(a), 0, std::sin(a)})});
    }
  }
  for (auto _ : state) {
    int hits = 0;
    for (const auto& [o, d] : rays) {
      if (raw) {
        btVector3 from(o.x, o.y, o.z), to(o.x + d.x * 4, o.y + d.y * 4, o.z + d.z * 4);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world->rayTest(from, to, cb);
        hits += cb.hasHit();
      } else {
        engine::RaycastHit hit;
        hits += engine::Physics::Raycast(o, d, hit, 4.0f, MASK, engine::QueryTriggerInteraction::Ignore);
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["ns/ray"] = benchmark::Counter(static_cast<double>(rays.size()) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_EngineRays(benchmark::State& s) { RayBench(s, false); }
void BM_RawBulletRays(benchmark::State& s) { RayBench(s, true); }
BENCHMARK(BM_EngineRays)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletRays)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);

/// This thread's CPU time: the machine is shared, and waiting for a core is not the sweep's cost.
double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A shipped normal level played by its own characters, seed 1, with every sweep of a frame
// cast in full (as when the cones are drawn) and timed alone (thread CPU time): by the caster,
// or every ray through the physics world. Args: level, caster on.
void BM_LevelSweeps(benchmark::State& state) {
  engine::Log::SetEchoLevel(engine::LogSeverity::Error);
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  game::DataLevel data;
  data.level = static_cast<int>(state.range(0));
  data.levelType = game::LevelType::NormalLevel;
  data.levelCountToBonus = 5;
  data.bonusStepInterstitialIndex = 0;
  data.displayLevel = 2;
  engine::PlayerPrefs::SetString(std::string(game::PlayerDataManager::KEY_DATA_LEVEL), engine::JsonUtility::ToJson(data));
  std::optional<engine::Runtime> rt;
  rt.emplace();
  engine::Random::InitState(1);
  engine::ContentDatabase db;
  game::RegisterGameContent();
  std::string error;
  if (!db.Open(HH_CONTENT_DIR, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::Input::Reset();
  engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);
  game::FieldOfView::SetConesDrawn(true);
  game::FieldOfView::SetShapeRays(state.range(1) != 0);
  long sweeps = 0;
  const uint64_t tries0 = game::SightCaster::ObjectTries(), skipped0 = game::SightCaster::SkippedTries();
  for (auto _ : state) {
    double seconds = 0;
    // Frames until one in play (loading, the lobby and the level's end are not timed).
    for (int guard = 0; guard < 100000; ++guard) {
      engine::Input::NewFrame(static_cast<float>(rt->unscaledTime));
      rt->Step(1.0f / 60.0f);
      auto* gm = game::GameManager::Instance;
      auto* fsm = gm ? gm->GameStateController() : nullptr;
      if (!fsm || !fsm->HasEnteredAnyState() || !gm->CurrentLevelManager() || gm->IsLevelLoading()) continue;
      game::GameState st = fsm->CurrentGameState();
      if (st == game::GameState::LOBBY) gm->StartCurrentLevel();
      if (st == game::GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
        gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
      if (st == game::GameState::END_GAME) gm->LoadLevel();
      if (st != game::GameState::IN_GAME) continue;
      double start = ThreadSeconds();
      for (game::Character* c : gm->CurrentLevelManager()->Characters()) {
        auto* weapon = c ? dynamic_cast<game::ConeFOVWeapon*>(c->GetWeapon()) : nullptr;
        if (!weapon || !c->CanKill()) continue;
        weapon->GetFieldOfView().DrawFieldOfView();
        ++sweeps;
      }
      seconds = ThreadSeconds() - start;
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["sweeps/frame"] = static_cast<double>(sweeps) / static_cast<double>(state.iterations());
  // Bullet's single-object ray tests run, and left out behind a nearer answer, a sweep (the
  // untimed frames' sweeps included).
  state.counters["tries/sweep"] =
      static_cast<double>(game::SightCaster::ObjectTries() - tries0) / static_cast<double>(std::max(sweeps, 1L));
  state.counters["left_out/sweep"] =
      static_cast<double>(game::SightCaster::SkippedTries() - skipped0) / static_cast<double>(std::max(sweeps, 1L));
  game::FieldOfView::SetShapeRays(true);
  rt.reset();
  engine::PlayerPrefs::Close();
}
BENCHMARK(BM_LevelSweeps)->Args({1, 1})->Args({1, 0})->Args({3, 1})->Args({3, 0})->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
