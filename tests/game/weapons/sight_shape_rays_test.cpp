// Sweeps answered from the shapes near the viewer find what sweeps casting every ray through
// the physics world find: the same targets, props and (within a small tolerance) hit
// distances, frame by frame, over shipped normal levels played by their own characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/characters/sight_caster.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "game/weapons/cone_fov_weapon.h"

namespace game {
namespace {

/// How far apart the two may place a hit: the physics world's ray stops within about three
/// centimetres of the surface, farther along a slanting one.
constexpr float DISTANCE_TOLERANCE = 0.15f;

std::optional<GameState> State() {
  auto* gm = GameManager::Instance;
  auto* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm || !fsm->HasEnteredAnyState()) return std::nullopt;
  return fsm->CurrentGameState();
}

struct Sweep {
  std::vector<Character*> characters;
  std::vector<engine::GameObject*> breakables;
  std::vector<float> distances;
};

Sweep SweepOnce(FieldOfView& fov, bool shapes) {
  FieldOfView::SetShapeRays(shapes);
  fov.DrawFieldOfView();
  Sweep s;
  s.characters = fov.Characters();
  for (auto& b : fov.BreakableObjectsInView()) s.breakables.push_back(b.Get());
  s.distances = fov.HitDistances();
  return s;
}

class ShapeRays : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void TearDown() override {
    FieldOfView::SetShapeRays(true);
    FieldOfView::SetConesDrawn(true);
    rt.reset();
    engine::PlayerPrefs::Close();
  }
  std::optional<engine::Runtime> rt;
};

TEST_P(ShapeRays, FindTheTargetsAndDistancesEveryRayThroughThePhysicsWorldFinds) {
  auto [level, seed] = GetParam();
  engine::LogCapture quiet;
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  DataLevel data;
  data.level = level;
  data.levelType = LevelType::NormalLevel;
  data.levelCountToBonus = 5;
  data.bonusStepInterstitialIndex = 0;
  data.displayLevel = 2;
  engine::PlayerPrefs::SetString(std::string(PlayerDataManager::KEY_DATA_LEVEL), engine::JsonUtility::ToJson(data));
  rt.emplace();
  engine::Random::InitState(static_cast<uint32_t>(seed));
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  engine::Input::Reset();
  engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);
  FieldOfView::SetConesDrawn(true);  // every ray cast, none skipped

  int frames = 0, sweeps = 0, seeing = 0, blocked = 0, levels = 0;
  long rays = 0;
  float worst = 0;
  uint64_t shapes0 = SightCaster::ShapeAnswers(), tries0 = SightCaster::ObjectTries(),
           world0 = SightCaster::WorldAnswers();
  for (int i = 0; i < 60 * 90 && levels < 2; ++i) {
    engine::Input::NewFrame(static_cast<float>(rt->unscaledTime));
    rt->Step(1.0f / 60.0f);
    ASSERT_EQ(db.errorCount, 0);
    auto* gm = GameManager::Instance;
    auto state = State();
    if (!gm || !state || !gm->CurrentLevelManager() || gm->IsLevelLoading()) continue;
    if (*state == GameState::LOBBY) gm->StartCurrentLevel();
    if (*state == GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
      gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
    if (*state == GameState::END_GAME) {
      ++levels;
      gm->LoadLevel();
    }
    if (*state != GameState::IN_GAME) continue;
    ++frames;
    for (Character* c : gm->CurrentLevelManager()->Characters()) {
      auto* weapon = c ? dynamic_cast<ConeFOVWeapon*>(c->GetWeapon()) : nullptr;
      if (!weapon || !c->CanKill()) continue;
      FieldOfView& fov = weapon->GetFieldOfView();
      Sweep world = SweepOnce(fov, false);
      Sweep shapes = SweepOnce(fov, true);
      ++sweeps;
      const std::string where = c->gameObject()->name + " at frame " + std::to_string(i);
      ASSERT_EQ(shapes.characters, world.characters) << where;
      ASSERT_EQ(shapes.breakables, world.breakables) << where;
      ASSERT_EQ(shapes.distances.size(), world.distances.size()) << where;
      for (size_t k = 0; k < world.distances.size(); ++k) {
        float gap = std::fabs(shapes.distances[k] - world.distances[k]);
        ASSERT_LE(gap, DISTANCE_TOLERANCE) << where << ", ray " << k;
        worst = std::max(worst, gap);
        blocked += world.distances[k] < fov.ViewDistance();
      }
      rays += static_cast<long>(world.distances.size());
      seeing += !world.characters.empty() || !world.breakables.empty();
    }
  }
  uint64_t byShapes = SightCaster::ShapeAnswers() - shapes0, byWorld = SightCaster::WorldAnswers() - world0,
           tries = SightCaster::ObjectTries() - tries0;
  RecordProperty("frames", frames);
  RecordProperty("sweeps", sweeps);
  RecordProperty("rays", static_cast<int>(rays));
  RecordProperty("blocked", blocked);
  RecordProperty("byShapes", static_cast<int>(byShapes));
  RecordProperty("byWorld", static_cast<int>(byWorld));
  std::printf("level %d seed %d: %d frames, %d sweeps, %ld rays (%d blocked), %d sweeps seeing; %llu by shapes "
              "(%llu single-object tests), %llu by the world; worst gap %.4f\n",
              level, seed, frames, sweeps, rays, blocked, seeing, static_cast<unsigned long long>(byShapes),
              static_cast<unsigned long long>(tries), static_cast<unsigned long long>(byWorld), worst);
  EXPECT_GT(frames, 600) << "the level should have been played";
  EXPECT_GT(seeing, 0) << "the frames should include sweeps that see someone";
  EXPECT_GT(blocked, 0) << "the frames should include rays that something stops";
  EXPECT_GT(byShapes, byWorld) << "most rays should be answered by the shapes";
}

INSTANTIATE_TEST_SUITE_P(NormalLevels, ShapeRays,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                           return "Level" + std::to_string(std::get<0>(info.param)) + "Seed" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace game
