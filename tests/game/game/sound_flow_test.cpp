// The sound manager inside the game flow: music follows the states, a monster player walks on
// zombie steps, and the settings apply the moment they are toggled and are kept.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "game/sound/sound_library.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

class SoundFlow : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    engine::Audio::Init(engine::AudioBackend::Null);
  }
  void TearDown() override {
    LevelFixture::TearDown();
    engine::Audio::Shutdown();
  }
  void MakeLevelWithSounds(Role playerRole) {
    MakeLevel(3, 1, 60);
    SoundLibrary::Fill(HH_CONTENT_DIR, sound->soundData);
    level->playerRole = playerRole;
  }
};

TEST_F(SoundFlow, MusicFollowsTheStatesFromLobbyToPlay) {
  MakeLevelWithSounds(Role::Human);
  sound->PlayFxSound(GameSound::Lobby);  // the lobby entered before the clips were filled in
  EXPECT_EQ(sound->bgMusic->clip->name(), "music_lobby");
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  EXPECT_EQ(sound->currentMusic, GameSound::BGM);
  ASSERT_TRUE(sound->bgMusic->clip);
  EXPECT_NE(sound->bgMusic->clip->name(), "music_lobby");
  EXPECT_TRUE(sound->bgMusic->isPlaying());
}

TEST_F(SoundFlow, AMonsterPlayerWalksOnZombieSteps) {
  MakeLevelWithSounds(Role::Monster);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  ASSERT_TRUE(level->Player());
  ASSERT_EQ(level->Player()->GetRole(), Role::Monster);
  sound->PlayFootStep();
  ASSERT_TRUE(sound->fxSoundFootStep->clip);
  EXPECT_EQ(sound->fxSoundFootStep->clip->name(), "footstep_zombie");
}

TEST_F(SoundFlow, TogglesApplyAtOnceAndAreKept) {
  MakeLevelWithSounds(Role::Human);
  gm->ToggleMusic(false);
  EXPECT_TRUE(sound->bgMusic->mute);
  EXPECT_FLOAT_EQ(sound->bgMusic->volume, 0.0f);
  EXPECT_FALSE(PlayerDataManager::GetMusicSetting());
  gm->ToggleSound(false);
  EXPECT_TRUE(sound->fxSound->mute);
  EXPECT_TRUE(sound->fxSoundFootStep->mute);
  EXPECT_FALSE(PlayerDataManager::GetSoundSetting());
  // A later sound manager (the next run) starts with what was stored.
  auto* again = engine::GameObject::Create("Sound2")->AddComponent<SoundManager>();
  Step();
  EXPECT_TRUE(again->bgMusic->mute);
  EXPECT_FLOAT_EQ(again->fxSound->volume, 0.0f);
  gm->ToggleMusic(true);
  EXPECT_FALSE(SoundManager::Instance()->bgMusic->mute);
}

}  // namespace
}  // namespace game::testing
