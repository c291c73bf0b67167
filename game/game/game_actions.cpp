/*
 * Carries out what happens on entering, running and leaving each game state, from the lobby
 * through role choice, countdown and play to the result screen and a revive. The actions share no
 * data directly: they reach the level, UI, camera and sound through the game manager and request
 * the next state from its state machine. Character flags link the states, since the countdown
 * makes monsters undying, play makes characters mortal again, and leaving the end state undoes
 * what its explosions did. Action objects outlive a single visit to their state, so timers and
 * lists are reset on entry or exit.
 */
#include "game/game/game_actions.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tweens.h"
#include "game/characters/blood_controller.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/characters/character_parts.h"
#include "game/characters/ragdoll_controller.h"
#include "game/characters/skin_changer.h"
#include "game/collectibles/collectible.h"
#include "game/foundation/constants.h"
#include "game/foundation/object_pool.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/template_storage.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/services/analytics.h"
#include "game/sound/sound_manager.h"
#include "game/ui/ui_controller.h"

namespace game {
namespace {
// Returns null when there is no manager or no current level, so callers test the result before
// use.
LevelManager* Level(GameManager* gm) { return gm ? gm->CurrentLevelManager() : nullptr; }
UiController* Ui(GameManager* gm) { return gm ? gm->uiController : nullptr; }
void Music(GameSound s, bool play) {
  if (SoundManager* sm = SoundManager::Instance()) {
    if (play)
      sm->PlayFxSound(s);
    else
      sm->StopSound(s);
  }
}
// The caller owns the walking list and passes the same one on each frame, while the level owns the
// collectibles themselves. Entries that are null or no longer alive are skipped.
void StepCollectibles(LevelManager* level, engine::LiveList<Collectible>& list) {
  if (!level) return;
  for (Collectible* c : engine::LiveList<Collectible>::Walk(list, level->collectibles))
    if (c && c->IsAlive()) c->OnUpdate();
}
// There are two sides only: a Monster player wins with the monsters, and a player of any other
// role wins with everyone who is not a monster.
bool IsWinnerSide(Role playerRole, Role characterRole) {
  return playerRole == Role::Monster ? characterRole == Role::Monster : characterRole != Role::Monster;
}
}  // namespace

// ---- lobby ----

void LobbyAction::OnEnter() {
  Music(GameSound::Lobby, true);
  UiController* ui = Ui(gameManager);
  if (CameraController* cam = gameManager->mainCamera) {
    GameManager* gm = gameManager;
    cam->SetupCameraInLobby(Level(gameManager), [ui, gm] {
      // The camera settles a second later: by then play may have started (a script's start),
      // and the lobby must not open over the level.
      const GameFSM* fsm = gm->GameStateController();
      if (ui && fsm && fsm->CurrentGameState() == GameState::LOBBY) ui->OpenMainLobby(true);
    });
  } else if (ui) {
    ui->OpenMainLobby(true);
  }
  if (ui) ui->ShowUpgradePanel(true);
  Profile* profile = gameManager->GetProfile();
  // Three keys are enough to open the chest screen on arrival in the lobby. Without player data
  // the reward index falls back to 0.
  if (profile && profile->GetKey() >= 3 && ui) {
    PlayerDataManager* data = gameManager->playerDataManager;
    int index = data ? data->GetCurrentIndexRewardEndGame() : 0;
    // A stored index past the table (a shortened table, an edited save) opens the last reward.
    if (data && data->dataRewardEndGame && !data->dataRewardEndGame->Datas.empty())
      index = std::min(index, static_cast<int>(data->dataRewardEndGame->Datas.size()) - 1);
    // The lower clamp covers a negative stored index, which the table check above does not catch.
    ui->OpenChestKey(std::max(index, 0));
  }
}

void LobbyAction::OnExit() {
  Music(GameSound::Lobby, false);
  if (UiController* ui = Ui(gameManager)) ui->ShowUpgradePanel(false);
}

// ---- choose role ----

void ChooseRoleAction::OnEnter() {
  if (UiController* ui = Ui(gameManager)) ui->OpenRoleChoice(true);
}

// ---- show role ----

void ShowRoleAction::OnEnter() {
  // The same action object serves every visit, so time left from an earlier one must be cleared or
  // the role screen would close early.
  time = 0;
  if (LevelManager* level = Level(gameManager)) level->StartLevel();
  if (UiController* ui = Ui(gameManager)) ui->OpenShowRole(true);
}

void ShowRoleAction::OnUpdate() {
  time += engine::Time::deltaTime();
  if (time > timeShowRole) {
    time = 0;
    gameManager->GameStateController()->ChangeState(GameState::PRE_START_GAME);
  }
}

void ShowRoleAction::OnExit() {
  if (UiController* ui = Ui(gameManager)) ui->OpenShowRole(false);
}

// ---- pre-start ----

void PreStartAction::OnEnter() {
  LevelManager* level = Level(gameManager);
  if (level && level->Player()) level->Player()->StopMoving();
  if (CameraController* cam = gameManager->mainCamera) {
    // Without a level the camera gets a null target instead of keeping the previous level's
    // player.
    cam->SetTargetFollow(level ? level->Player() : nullptr);
    cam->RunAnimationWhenPlay();
  }
  UiController* ui = Ui(gameManager);
  if (ui) ui->ShowLevelInfo(true);
  gameManager->LoadBannerAds();
  Music(GameSound::BGM, true);
  if (ui) {
    ui->EnableJoystick(Constants::MAIN_JOINSTICK, true);
    ui->ShowRotationJoystick(true);
  }
  // A tutorial goes straight to play. The music, joysticks and level info above are already on by
  // then, but no countdown starts and no monster is transformed.
  if (gameManager->GetDataLevel().levelType == LevelType::Tutorial) {
    gameManager->GameStateController()->ChangeState(GameState::IN_GAME);
    return;
  }
  if (level) TransformCharactersToZombie(level->Characters());
  timeCountDownLeft = timeCountDown;
  if (ui) ui->StartCountDown(timeCountDown);
}

void PreStartAction::TransformCharactersToZombie(const std::vector<Character*>& characters) {
  for (Character* c : characters) {
    if (!c || !c->IsAlive() || c->GetRole() != Role::Monster) continue;
    // Monsters cannot die while they transform; IngameAction::OnEnter makes them mortal again
    // unless a shield or another protection holds.
    c->SetCanDie(false);
    // They rise from a human look, so the transformation's sweep shows.
    if (c->skinChanger) c->skinChanger->SetZombie(false);
    c->ResurrectAsZombie(1.0f);
  }
}

void PreStartAction::OnUpdate() {
  timeCountDownLeft -= engine::Time::deltaTime();
  if (timeCountDownLeft < 0) gameManager->GameStateController()->ChangeState(GameState::IN_GAME);
  LevelManager* level = Level(gameManager);
  if (!level) return;
  // During the countdown the other humans act, then the collectibles step, then the player acts
  // last whatever its role. Other monsters do not act yet.
  Character* player = level->Player();
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters))
    if (c && c != player && c->GetRole() != Role::Monster) c->DoRoleAction();
  StepCollectibles(level, collectibles_);
  if (player) player->DoRoleAction();
}

// ---- in game ----

void IngameAction::OnEnter() {
  LevelManager* level = Level(gameManager);
  if (!level) return;
  // Lifts the protection set during the countdown. Anyone who still has a shield is skipped,
  // because making them mortal here would cancel it.
  for (Character* c : level->Characters()) {
    if (!c || !c->IsAlive()) continue;
    Collector* col = c->GetCollector();
    if (col && col->GetResource(CollectibleType::Shield) > 0) continue;
    // Still protected by an effect that has not ended (invisibility, stealth): stays undying.
    if (col && col->ProtectionCount() > 0) continue;
    c->SetCanDie(true);
  }
}

void IngameAction::OnUpdate() {
  LevelManager* level = Level(gameManager);
  if (!level) return;
  // The level clock runs down. With 0.01 s left and a 0.016 s frame it reaches -0.006, is set back
  // to 0 so that no negative time is shown, and the result is checked. If nothing is decided, the
  // next frame with time passing checks again.
  level->gameTime -= engine::Time::deltaTime();
  if (level->gameTime < 0) {
    level->gameTime = 0;
    level->CheckGameResult();
  }
  // A decided result switched the machine; this pass of the old state ends here.
  if (gameManager->GameStateController()->CurrentGameState() != GameState::IN_GAME) return;
  level->CheckTimeShowAdInter();
  if (UiController* ui = Ui(gameManager)) ui->RefreshLevelInfo();
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters))
    if (c) c->DoRoleAction();
  StepCollectibles(level, collectibles_);
}

void IngameAction::OnExit() { Music(GameSound::BGM, false); }

// ---- end game ----

void EndgameAction::OnEnter() {
  UiController* ui = Ui(gameManager);
  if (ui) {
    ui->EnableJoystick(Constants::MAIN_JOINSTICK, false);
    ui->ShowRotationJoystick(false);
    ui->HideTutorialHand();
  }
  if (SoundManager* sm = SoundManager::Instance()) sm->StopFootStep();
  if (gameManager->playerDataManager) gameManager->playerDataManager->ClearListIdSkin();
  if (LevelManager* l = Level(gameManager); l && l->Player())
    l->Player()->SetPerspective(Perspective::ThirdPerson);

  LevelManager* level = Level(gameManager);
  LevelResult result = level ? level->Result() : LevelResult::NotDecided;
  int coins = 0;
  // Only a win freezes the surviving winners in their victory pose. The collector is reset before
  // the flags are set, so that effects it ends cannot override the undying state given here.
  if (level && result == LevelResult::Win) {
    for (Character* c : level->Characters()) {
      if (!c || !c->IsAlive() || !IsWinnerSide(level->playerRole, c->GetRole())) continue;
      engine::Tweens::Rotate(c->transform(), {0, -180, 0}, 0.2f);
      if (Collector* col = c->GetCollector()) col->Reset();
      c->PlayVictory();
      c->SetCanDie(false);
      c->SetCanKill(false);
      c->SetCanMove(false);
    }
    coins = Constants::GOLD_WIN;
  }
  // Coins are still 0 here unless the level was won.
  ProcessWinLose(coins);
  if (SoundManager* sm = SoundManager::Instance()) {
    if (result == LevelResult::Win || result == LevelResult::Lose) sm->PlayFxSound(result);
  }
  // The handle is kept so that OnExit can stop the explosions if the state is left before they
  // finish.
  explodingZombieRoutine = gameManager->StartRoutine(ExplodeZombieHeads());
}

// Opens the screen and logs the event that fit the result; an undecided result does neither.
void EndgameAction::ProcessWinLose(int coins) {
  LevelManager* level = Level(gameManager);
  if (!level) return;
  UiController* ui = Ui(gameManager);
  int lvl = gameManager->GetDataLevel().level;
  if (level->Result() == LevelResult::Lose) {
    if (ui) ui->OpenLose();
    Analytics::LogEndGameLose(lvl);
  } else if (level->Result() == LevelResult::Win) {
    if (ui) ui->OpenWin(coins);
    Analytics::LogEndGameWin(lvl);
    if (level->Player()) gameManager->SpawnEffWin(level->Player()->transform());
  }
}

// Runs as a routine spread over several frames. It ends at once if time is left on the clock, so
// monsters blow up only when the level ran out of time.
engine::Routine EndgameAction::ExplodeZombieHeads() {
  zombiesKilled.clear();
  LevelManager* level = Level(gameManager);
  if (!level || level->GameTime() > 0) co_return;
  for (Character* c : level->Characters()) {
    if (!c || !c->IsAlive() || c->GetRole() == Role::Monster) continue;
    c->SetCanTurnToZombie(false);
    // A human caught falling stands up again: it will not become a monster now.
    if (c->GetZombieState() != ZombieState::Human && c->ragdollController) c->ragdollController->SetRagdollActive(false);
  }
  // The monsters are collected as Refs before the first wait, because a character may be destroyed
  // while the routine is suspended; a raw pointer would then dangle, whereas Get lets the loop
  // skip it.
  std::vector<engine::Ref<Character>> monsters;
  for (Character* c : level->Characters())
    if (c && c->GetRole() == Role::Monster) monsters.emplace_back(c);
  for (auto& ref : monsters) {
    // The wait comes before each monster, so with 5 monsters the first goes after about 0.1 s and
    // the last after about 0.5 s.
    co_await engine::WaitForSeconds{0.1f};
    Character* c = ref.Get();
    if (!c) continue;
    // Death has to be allowed first, since a monster may still be marked undying.
    c->SetCanDie(true);
    c->Die(nullptr);
    BlowUp(c);
    // Remembered so that OnExit can restore these monsters if the level is played on.
    zombiesKilled.push_back(c);
  }
}

void EndgameAction::BlowUp(Character* c) {
  RagdollController* ragdoll = c->ragdollController;
  if (!ragdoll) return;
  // The ragdoll is switched on before the push, so the impulse acts on a body that the ragdoll
  // drives. A character without a ragdoll or bodies gets neither push nor blood.
  ragdoll->SetRagdollActive(true);
  if (ragdoll->RagdollRigidbodies().empty() || !ragdoll->RagdollRigidbodies().front()) return;
  engine::Rigidbody* body = ragdoll->RagdollRigidbodies().front();
  body->AddForce(engine::Vector3::up() * EXPLOSION_IMPULSE, engine::ForceMode::Impulse);
  TemplateStorage* storage = TemplateStorage::Instance;
  if (!storage || !storage->BloodController) return;
  engine::GameObject* blood =
      ObjectPool::Spawn(storage->BloodController, body->transform()->position(), engine::Quaternion::identity());
  if (!blood) return;
  // Parenting the splash to the pushed body makes it travel along with it.
  blood->transform()->SetParent(body->transform(), true);
  if (auto* splash = blood->GetComponent<BloodController>()) splash->SplashBlood();
}

void EndgameAction::OnUpdate() {
  LevelManager* level = Level(gameManager);
  if (!level) return;
  // After a loss the characters keep acting behind the result screen, with the survivors undying
  // so the outcome cannot change. After a win they are not stepped.
  if (level->Result() == LevelResult::Lose) {
    for (Character* c : level->Characters()) {
      if (!c || !c->IsAlive()) continue;
      if (c->GetRole() != Role::Monster) c->SetCanDie(false);
      c->DoRoleAction();
    }
  }
  engine::LiveList<Collectible> collectibles;  // the result screen's few frames
  StepCollectibles(level, collectibles);
  if (UiController* ui = Ui(gameManager)) ui->RefreshLevelInfo();
}

void EndgameAction::OnExit() {
  UiController* ui = Ui(gameManager);
  if (ui) ui->ShowLevelInfo(false);
  // Stopped before the list is walked below, otherwise the routine could go on killing monsters
  // after this state has ended.
  gameManager->StopRoutine(explodingZombieRoutine);
  explodingZombieRoutine = {};
  LevelManager* level = Level(gameManager);
  if (level && !level->Characters().empty()) {
    for (Character* c : level->Characters()) {
      if (!c || !c->IsAlive() || c->GetRole() == Role::Monster) continue;
      // Undoes the block set by ExplodeZombieHeads, so survivors can be turned again if play goes
      // on.
      c->SetCanTurnToZombie(true);
      if (c->skinChanger) c->skinChanger->SetZombie(false);
    }
  }
  for (Character* c : engine::Live(zombiesKilled)) {
    // Monsters of a level being replaced go with their scene: only a level played on (a
    // revive) gets its monsters back.
    if (!level || !level->IsOwnCharacter(c)) continue;
    c->Renew(true);
    // Set after Renew, so the character ends up as a monster whatever role the renewal leaves.
    c->SetRole(Role::Monster);
  }
  zombiesKilled.clear();
  if (CameraController* cam = gameManager->mainCamera) cam->SetFollow(false);
}

// ---- revive ----

void ReviveAction::OnEnter() {
  Music(GameSound::BGM, true);
  LevelManager* level = Level(gameManager);
  // The player is revived before the shared pre-start entry, which stops the player and points the
  // camera at it.
  if (level && level->Player()) level->Player()->Revive();
  PreStartAction::OnEnter();
  if (level) level->Revive();
  if (CameraController* cam = gameManager->mainCamera) cam->SetFollow(true);
  // Living humans are made mortal now, without waiting for the in-game state; monsters keep the
  // protection from their transformation.
  if (level)
    for (Character* c : level->Characters())
      if (c && c->IsAlive() && c->GetRole() != Role::Monster) c->SetCanDie(true);
}

}  // namespace game
