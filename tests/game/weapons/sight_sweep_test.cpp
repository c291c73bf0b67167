// The sweep that casts no rays when nothing in reach could be seen gives the same targets as
// the full sweep, frame by frame, over shipped normal levels played by their own characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/weapons/cone_fov_weapon.h"

namespace game {
namespace {

std::optional<GameState> State() {
  auto* gm = GameManager::Instance;
  auto* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm || !fsm->HasEnteredAnyState()) return std::nullopt;
  return fsm->CurrentGameState();
}

struct Seen {
  std::vector<Character*> characters;
  std::vector<engine::GameObject*> breakables;
  bool operator==(const Seen&) const = default;
};

Seen Sweep(FieldOfView& fov, bool drawn) {
  FieldOfView::SetConesDrawn(drawn);
  fov.DrawFieldOfView();
  Seen s;
  s.characters = fov.Characters();
  for (auto& b : fov.BreakableObjectsInView()) s.breakables.push_back(b.Get());
  return s;
}

class SightSweep : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    FieldOfView::SetConesDrawn(true);
    rt.reset();
    engine::PlayerPrefs::Close();
  }
  std::optional<engine::Runtime> rt;
};

TEST_P(SightSweep, SkippingEmptyConesFindsTheSameTargetsAsCastingEveryRay) {
  engine::LogCapture quiet;
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  DataLevel data;
  data.level = GetParam();
  data.levelType = LevelType::NormalLevel;
  data.levelCountToBonus = 5;
  data.bonusStepInterstitialIndex = 0;
  data.displayLevel = 2;
  engine::PlayerPrefs::SetString(std::string(PlayerDataManager::KEY_DATA_LEVEL), engine::JsonUtility::ToJson(data));
  rt.emplace();
  engine::Random::InitState(3);
  engine::ContentDatabase db;
  RegisterGameContent();
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  engine::Input::Reset();
  engine::SceneManager::LoadScene(0, engine::LoadSceneMode::Single);

  int frames = 0, skipped = 0, swept = 0, targetsSeen = 0, propsSeen = 0, levels = 0;
  for (int i = 0; i < 60 * 90 && levels < 2; ++i) {
    engine::Input::NewFrame(static_cast<float>(rt->unscaledTime));
    rt->Step(1.0f / 60.0f);
    ASSERT_EQ(db.errorCount, 0);
    auto* gm = GameManager::Instance;
    auto state = State();
    if (!gm || !state || !gm->CurrentLevelManager() || gm->IsLevelLoading()) continue;
    if (*state == GameState::LOBBY) gm->StartCurrentLevel();
    // The role chooser of a choosable level is declined: the level's own role is played.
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
      Seen lazy = Sweep(fov, false);
      (fov.LastSweepCastRays() ? swept : skipped) += 1;
      Seen full = Sweep(fov, true);
      ASSERT_EQ(lazy, full) << c->gameObject()->name << " at frame " << i;
      targetsSeen += !full.characters.empty();
      propsSeen += !full.breakables.empty();
    }
  }
  EXPECT_GT(skipped, 0) << "some sweeps should have had nothing in reach";
  EXPECT_GT(swept, 0) << "some sweeps should have had something in reach";
  RecordProperty("frames", frames);
  RecordProperty("skipped", skipped);
  RecordProperty("swept", swept);
  RecordProperty("targets", targetsSeen);
  RecordProperty("props", propsSeen);
  EXPECT_GT(frames, 600) << "the level should have been played";
  EXPECT_GT(targetsSeen, 0) << "the frames should include sweeps that see someone";
  if (GetParam() == 2) {
    EXPECT_GT(propsSeen, 0) << "level 2's pot should be seen";
  }
}

INSTANTIATE_TEST_SUITE_P(NormalLevels, SightSweep, ::testing::Values(1, 2));

}  // namespace
}  // namespace game
