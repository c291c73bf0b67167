// The game-state machine driven through a level: order of states, timings and what each
// state switches on and off.
#include "game/game/game_actions.h"
#include "game/player_data/data_reward_end_game.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using GameStates = LevelFixture;

// Drives the game-state machine from the lobby through role card, countdown and play to the end of
// a level, and on to a revive or the next level. MakeLevel builds the world and runs one frame,
// after which the machine stands in the lobby; StartCurrentLevel then spawns the characters, and
// stepping frames of 1/60 s moves the states on. Changes to the level's roles must come between
// those two calls. Effects are read from the flags of the UI and sound components and from the
// state actions' own fields.
TEST_F(GameStates, LevelAnnouncementEntersTheLobby) {
  MakeLevel(3, 1, 60);
  EXPECT_EQ(State(), GameState::LOBBY);
  EXPECT_EQ(gm->CurrentLevelManager(), level);
  EXPECT_TRUE(sound->musicPlaying);
  EXPECT_EQ(sound->currentMusic, GameSound::Lobby);
  EXPECT_TRUE(ui->mainLobbyOpen);
  EXPECT_TRUE(ui->upgradePanelShown);
}

// With a map camera the lobby opens once the camera has flown there, a second later.
class LobbyCamera : public LevelFixture {
 protected:
  // The map camera has to be in place before the level's first frame, because MakeLevel steps that
  // frame itself and the lobby is entered in it. Hence the configure callback and not an
  // assignment afterwards.
  void SetUp() override {
    LevelFixture::SetUp();
    // The level type is spelled out because it cannot be deduced from a lambda passed where a
    // std::function is expected.
    MakeLevel<LevelManager>(3, 1, 60, LevelType::NormalLevel, [](LevelManager* l) {
      auto* map = engine::GameObject::Create("MapCamera");
      map->transform()->set_position({0, 12, -8});
      l->mapCamera = map->transform();
    });
  }
};

TEST_F(LobbyCamera, TheLobbyOpensOnceTheCameraHasSettled) {
  ASSERT_EQ(State(), GameState::LOBBY);
  EXPECT_FALSE(ui->mainLobbyOpen);
  // 70 frames are about 1.17 s, just past the camera's one-second flight.
  Step(70);
  EXPECT_TRUE(ui->mainLobbyOpen);
}

// Play started before the camera settles (a script's start) keeps the lobby, and the gift
// popup it brings, off the level.
TEST_F(LobbyCamera, PlayStartedBeforeTheCameraSettlesKeepsTheLobbyShut) {
  gm->StartCurrentLevel();
  ASSERT_EQ(State(), GameState::SHOW_ROLE);
  // The same 1.17 s takes the camera past its arrival yet stays inside the two seconds of the role
  // card, so the state must not have moved either.
  Step(70);
  EXPECT_EQ(State(), GameState::SHOW_ROLE);
  EXPECT_FALSE(ui->mainLobbyOpen);
}

TEST_F(GameStates, RoleCardShowsForTwoSecondsThenCountdownOfThree) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  EXPECT_EQ(State(), GameState::SHOW_ROLE);
  EXPECT_TRUE(ui->showRoleOpen);
  EXPECT_FALSE(ui->upgradePanelShown);
  // More than 2 s: 121 frames of 1/60 s.
  Step(120);
  EXPECT_EQ(State(), GameState::SHOW_ROLE);
  Step(1);
  EXPECT_EQ(State(), GameState::PRE_START_GAME);
  EXPECT_FALSE(ui->showRoleOpen);
  EXPECT_TRUE(ui->movementJoystickEnabled);
  // The switch happens in the frame in which the countdown first drops below 0.
  auto* pre = gm->GameStateController()->preStartGameAction;
  int frames = 0;
  // The cap of 400 frames ends the loop if the countdown never finishes; the state check after it
  // then fails.
  while (State() == GameState::PRE_START_GAME && frames < 400) {
    float before = pre->timeCountDownLeft;
    Step();
    ++frames;
    if (State() == GameState::IN_GAME) {
      EXPECT_GE(before, 0.0f);
      EXPECT_LT(pre->timeCountDownLeft, 0.0f);
    }
  }
  EXPECT_EQ(State(), GameState::IN_GAME);
  // Three seconds are 180 frames, and one more takes the value below 0. The tolerance of one frame
  // absorbs the rounding of the repeated subtraction.
  EXPECT_NEAR(frames, 181, 1);
}

TEST_F(GameStates, TutorialSkipsTheCountdownAndTheRisingMonsters) {
  MakeLevel(3, 1, 60, LevelType::Tutorial);
  gm->StartCurrentLevel();
  Step(121);
  // Entered PRE_START_GAME and left for IN_GAME in the same frame.
  EXPECT_EQ(State(), GameState::IN_GAME);
  // With no countdown there is no spell of protection either, so monsters can be killed from the
  // first frame of play.
  for (Character* c : level->Characters()) {
    if (c->GetRole() == Role::Monster) {
      EXPECT_TRUE(c->CanDie());
    }
  }
}

TEST_F(GameStates, MonstersCannotDieDuringTheCountdown) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  Step(121);
  ASSERT_EQ(State(), GameState::PRE_START_GAME);
  int monsters = 0;
  for (Character* c : level->Characters())
    if (c->GetRole() == Role::Monster) {
      ++monsters;
      EXPECT_FALSE(c->CanDie());
    }
  // Guards the loop above, which would pass without checking anything if no monster had been
  // spawned.
  EXPECT_EQ(monsters, 1);
  StepUntil(GameState::IN_GAME);
  for (Character* c : level->Characters()) EXPECT_TRUE(c->CanDie());
}

TEST_F(GameStates, ChestKeyPopupOpensWithThreeKeysNotTwo) {
  MakeLevel(3, 1, 60);
  // -1 means the popup has not been opened; otherwise the field holds the reward index it was
  // opened for.
  EXPECT_EQ(ui->chestKeyOpenedFor, -1);
  gm->GetProfile()->AddKey(2);
  // Changing to the state the machine is already in runs the lobby's entry again, and that is
  // where the key count is looked at.
  gm->GameStateController()->ChangeState(GameState::LOBBY);
  EXPECT_EQ(ui->chestKeyOpenedFor, -1);
  gm->GetProfile()->AddKey(1);
  gm->GameStateController()->ChangeState(GameState::LOBBY);
  EXPECT_EQ(ui->chestKeyOpenedFor, 0);
}

TEST_F(GameStates, ChestKeyPopupRewardIndexIsClampedToTheLastReward) {
  MakeLevel(3, 1, 60);
  DataRewardEndGame table;
  table.Datas.resize(3);
  // The manager only points at this local table, so the pointer is cleared before the test returns
  // and the table goes away.
  pdm->dataRewardEndGame = &table;
  gm->GetProfile()->AddKey(3);
  // Three rewards have indexes 0 to 2: a stored 1 or 2 is used as it is, while 3 and 40 both come
  // down to 2.
  for (auto [stored, opened] : {std::pair{1, 1}, {2, 2}, {3, 2}, {40, 2}}) {
    pdm->SetCurrentIndexRewardEndGame(stored);
    gm->GameStateController()->ChangeState(GameState::LOBBY);
    EXPECT_EQ(ui->chestKeyOpenedFor, opened) << "stored " << stored;
  }
  pdm->dataRewardEndGame = nullptr;
}

TEST_F(GameStates, TimerWinBlowsUpEveryMonsterOneByOne) {
  MakeLevel(3, 2, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  EXPECT_EQ(level->Result(), LevelResult::Win);
  EXPECT_TRUE(ui->winOpen);
  EXPECT_EQ(ui->winCoins, 100);
  auto* end = gm->GameStateController()->endGameAction;
  // Nothing has exploded on entering the state. The monsters then go one every 0.1 s: one after 6
  // frames, both after 12.
  EXPECT_TRUE(end->zombiesKilled.empty());
  Step(6);  // 0.1 s
  EXPECT_EQ(end->zombiesKilled.size(), 1u);
  Step(6);
  EXPECT_EQ(end->zombiesKilled.size(), 2u);
  for (const engine::Ref<Character>& c : end->zombiesKilled) {
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->IsAlive());
  }
}

TEST_F(GameStates, LevelWonBeforeTheTimerShowsNoExplosions) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* monster = nullptr;
  for (Character* c : level->Characters())
    if (c->GetRole() == Role::Monster) monster = c;
  ASSERT_NE(monster, nullptr);
  // Killing the only monster decides the level inside this call, so the state is checked without
  // stepping a frame.
  monster->Die(level->Player());
  EXPECT_EQ(State(), GameState::END_GAME);
  EXPECT_EQ(level->Result(), LevelResult::Win);
  // Half a second would be time for several explosions at one per 0.1 s, so an empty list shows
  // that none were started.
  Step(30);
  EXPECT_TRUE(gm->GameStateController()->endGameAction->zombiesKilled.empty());
}

TEST_F(GameStates, ReviveAfterALossBringsBackTheExplodedMonsters) {
  MakeLevel(3, 2, 1.0f);
  level->playerRole = Role::Monster;  // a monster player loses by time
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(level->Result(), LevelResult::Lose);
  EXPECT_TRUE(ui->loseOpen);
  Step(30);
  // A copy, so the checks after the revive do not depend on what the action does with its own
  // list.
  auto killed = gm->GameStateController()->endGameAction->zombiesKilled;
  ASSERT_FALSE(killed.empty());
  gm->Revive();
  EXPECT_EQ(State(), GameState::REVIVE);
  for (const engine::Ref<Character>& c : killed) {
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsAlive());
    EXPECT_EQ(c->GetRole(), Role::Monster);
  }
  // A monster player who ran out of time gets 15 more seconds.
  EXPECT_FLOAT_EQ(level->GameTime(), 15.0f);
  StepUntil(GameState::IN_GAME);
}

TEST_F(GameStates, TheNextLevelNeitherRenewsNorCountsTheLastLevelsExplodedMonsters) {
  MakeLevel(3, 2, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  Step(30);
  auto killed = gm->GameStateController()->endGameAction->zombiesKilled;
  ASSERT_EQ(killed.size(), 2u);
  // The next level scene announces itself while the old one's characters still exist.
  auto* next = engine::GameObject::Create("NextLevel")->AddComponent<LevelManager>();
  // Set up by hand because MakeLevel would build a second game manager. The step below runs its
  // start, which announces it.
  next->characterProperty = {{Role::Human, 2}, {Role::Monster, 1}};
  next->isForcePlayerRole = true;
  for (int i = 0; i < 3; ++i) next->characterPositions.push_back({engine::Vector3(static_cast<float>(i), 0, 5)});
  Step();
  ASSERT_EQ(gm->CurrentLevelManager(), next);
  EXPECT_EQ(State(), GameState::LOBBY);
  ASSERT_EQ(engine::Live(killed).size(), 2u);
  for (Character* c : engine::Live(killed)) EXPECT_FALSE(c->IsAlive()) << "left for its scene to take away";
  // The new level has spawned nobody yet, so any count above zero would have come from the old
  // level's monsters.
  EXPECT_EQ(next->ZombieCount(), 0);
  // A role change of a character of another level is not this level's to count.
  killed[0]->SetRole(Role::Human);
  killed[0]->SetRole(Role::Monster);
  EXPECT_EQ(next->ZombieCount(), 0);
  gm->StartCurrentLevel();
  // Starting the level counts its own one monster and two humans, with the two dead monsters of
  // the old level left out.
  EXPECT_EQ(next->ZombieCount(), 1);
  EXPECT_EQ(next->HumanCount(), 2);
}

TEST_F(GameStates, ResumeDuringEndGameLeavesTheJoystickDisabled) {
  MakeLevel(3, 1, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  gm->Pause();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  gm->Resume();
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(ui->movementJoystickEnabled);
}

TEST_F(GameStates, PauseStopsTheLevelTimer) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  float t = level->GameTime();
  gm->Pause();
  // Two seconds of frames pass at time scale 0, and the level clock must not move.
  Step(120);
  EXPECT_FLOAT_EQ(level->GameTime(), t);
  gm->Resume();
  EXPECT_TRUE(ui->movementJoystickEnabled);
  Step(60);
  // 60 frames take one second off. The tolerance is slightly more than one frame of 0.0167 s.
  EXPECT_NEAR(level->GameTime(), t - 1.0f, 0.02f);
}

}  // namespace
}  // namespace game::testing
