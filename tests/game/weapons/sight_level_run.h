#pragma once
// Shipped normal levels played headless by their own characters, for the sight checks that
// compare two ways of sweeping frame by frame: every armed character able to kill is handed to
// the caller on every frame of play.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "game/weapons/cone_fov_weapon.h"
#include "game/weapons/rectangle_fov_weapon.h"
#include "tests/support/normal_level_start.h"

namespace game {

class SightLevelRun {
 public:
  using Visit = std::function<void(Character* viewer, FieldOfView& fov, int frame)>;
  using VisitCorridor = std::function<void(Character* viewer, RectangleFOVWeapon& corridor, int frame)>;

  ~SightLevelRun() {
    rt_.reset();
    engine::PlayerPrefs::Close();
  }

  /// Plays `level` from seed `seed` for up to 90 s of frames or two ends of the level, calling
  /// `visit` for each armed viewer on every frame of play; answers the frames of play. Stops at
  /// a content error or at the caller's first fatal failure.
  int Play(int level, uint32_t seed, const Visit& visit) {
    return PlayWeapons(level, seed, [&](Character* c, WeaponBase* w, int i) {
      if (auto* cone = dynamic_cast<ConeFOVWeapon*>(w)) visit(c, cone->GetFieldOfView(), i);
    });
  }
  /// The same for the armed viewers sweeping a hunter's corridor.
  int PlayCorridors(int level, uint32_t seed, const VisitCorridor& visit) {
    return PlayWeapons(level, seed, [&](Character* c, WeaponBase* w, int i) {
      if (auto* corridor = dynamic_cast<RectangleFOVWeapon*>(w)) visit(c, *corridor, i);
    });
  }

 private:
  int PlayWeapons(int level, uint32_t seed, const std::function<void(Character*, WeaponBase*, int)>& visit) {
    engine::ContentDatabase db;
    if (!test_support::BeginNormalLevel(rt_, db, level, seed)) return 0;
    int frames = 0, ends = 0;
    for (int i = 0; i < 60 * 90 && ends < 2; ++i) {
      engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
      rt_->Step(1.0f / 60.0f);
      if (db.errorCount != 0) {
        ADD_FAILURE() << "content errors while playing level " << level;
        return frames;
      }
      auto* gm = GameManager::Instance;
      auto* fsm = gm ? gm->GameStateController() : nullptr;
      if (!fsm || !fsm->HasEnteredAnyState() || !gm->CurrentLevelManager() || gm->IsLevelLoading()) continue;
      GameState state = fsm->CurrentGameState();
      if (state == GameState::LOBBY) gm->StartCurrentLevel();
      // The role chooser of a choosable level is declined: the level's own role is played.
      if (state == GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
        gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
      if (state == GameState::END_GAME) {
        ++ends;
        gm->LoadLevel();
      }
      if (state != GameState::IN_GAME) continue;
      ++frames;
      for (Character* c : gm->CurrentLevelManager()->Characters()) {
        auto* weapon = c ? dynamic_cast<WeaponBase*>(c->GetWeapon()) : nullptr;
        if (!weapon || !c->CanKill()) continue;
        visit(c, weapon, i);
        if (::testing::Test::HasFatalFailure()) return frames;
      }
    }
    return frames;
  }

  std::optional<engine::Runtime> rt_;
};

}  // namespace game
