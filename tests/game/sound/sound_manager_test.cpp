/*
 * Checks what the SoundManager plays, stops and fades, without a sound device. Audio goes to a
 * capture backend whose samples can be measured, and each start, fade or stop is also written as a
 * line to an event log, which the tests read back as short strings. A test calls Make, triggers
 * sounds, lets time pass with Steps, and then compares the log lines, the source's volume or the
 * captured loudness. Errors are collected by a log listener, so refused values can be checked as
 * well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/storage/player_prefs.h"
#include "game/services/game_service.h"
#include "game/player_data/player_data_manager.h"
#include "game/sound/sound_library.h"
#include "game/sound/sound_manager.h"

namespace {

using namespace game;
using engine::Audio;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings are kept in memory and emptied, so no test sees a music or effects setting left by
    // another.
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    SoundLibrary::SetCacheDirectory(std::string(HH_BINARY_DIR) + "/musiccache");
    // Init returns the backend it really started. Any other than Capture would leave Level with
    // nothing to measure.
    ASSERT_EQ(Audio::Init(engine::AudioBackend::Capture), engine::AudioBackend::Capture);
    // The test's name is part of the file name, so tests running at the same time do not write to
    // one log.
    path = std::string(HH_BINARY_DIR) + "/sound_events_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
    ASSERT_TRUE(engine::EventLog::Open(path));
    logId = engine::Log::AddListener([this](engine::LogSeverity s, std::string_view t) {
      if (s == engine::LogSeverity::Error) errors.emplace_back(t);
    });
  }
  void TearDown() override {
    // The listener holds a pointer to this fixture, so it has to go before the fixture does. The
    // log is closed before its file is removed, as some platforms refuse to delete an open file.
    engine::Log::RemoveListener(logId);
    engine::EventLog::Close();
    std::remove(path.c_str());
    Audio::Shutdown();
  }
  // Not part of SetUp, because the manager takes the stored settings when it is made and a test
  // may want to change them first.
  void Make() {
    auto* go = engine::GameObject::Create("SoundManager");
    sm = go->AddComponent<SoundManager>();
    SoundLibrary::Fill(HH_CONTENT_DIR, sm->soundData);
  }
  // The margin absorbs rounding in the summed time: 0.5 s at 0.05 is meant to be 10 steps, not 11.
  void Steps(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) rt.Step(dt);
  }
  /// The "sound" lines so far, as "kind clip action".
  std::vector<std::string> Sounds() {
    // Closing brings the written lines into the file before it is read. It also ends the
    // recording, so call this last or open the log again afterwards.
    engine::EventLog::Close();
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line);
      if (j["type"] == "sound")
        out.push_back(j["kind"].get<std::string>() + " " + j["clip"].get<std::string>() + " " +
                      j["action"].get<std::string>());
    }
    return out;
  }
  // Counts lines that hold the name in quotes, one at most for each line. It does not close the
  // log itself, so call it after Sounds.
  int AnalyticsLines(const std::string& name) {
    int n = 0;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) n += line.find("\"" + name + "\"") != std::string::npos;
    return n;
  }
  // Runs the game for a while and measures only the frames captured in that time. Complete silence
  // gives exactly 0, which is why the tests compare with 0 and no tolerance.
  float Level(float seconds) {
    long from = Audio::CapturedFrames();
    Steps(seconds);
    return engine::CaptureRms(Audio::Captured(), from, Audio::CapturedFrames());
  }

  engine::Runtime rt;
  SoundManager* sm = nullptr;
  std::string path;
  int logId = 0;
  std::vector<std::string> errors;
};

TEST_F(SoundManagerTest, PlayFxSoundDispatchesOnTheEnumsTypeAndValue) {
  Make();
  // The enum's type picks the group and its value the clip. An error of "out of range" means the
  // type is handled but the value has no sound; "not supported" means the type itself is refused.
  // Values made with static_cast have no name, so the message shows the number, as in
  // GameSound.42.
  struct Case {
    SoundEnum value;
    std::string sound;  // the line it writes, or ""
    std::string error;  // the error it logs, or ""
  } cases[] = {
      {SingleKill::PERFECT, "fx kill_perfect play", ""},
      {MultiKill::ULTRA_KILL, "fx multi_ultra play", ""},
      {LevelResult::Win, "fx sting_win play", ""},
      {LevelResult::Lose, "fx sting_lose play", ""},
      {LevelResult::NotDecided, "", "LevelResult.NotDecided is out of range"},
      {GameSound::Spin, "fx spin_wheel play", ""},
      {GameSound::Lobby, "music music_lobby play", ""},
      {GameSound::BGM_BOSS, "music music_chase play", ""},
      {static_cast<GameSound>(42), "", "GameSound.42 is out of range"},
      {Other::WeaponTake, "fx weapon_take play", ""},
      {static_cast<Other>(9), "", "Other.9 is out of range"},
      {TypeSoundIngame::COLLECT_KEY, "fx collect_key play", ""},
      {TypeSoundIngame::NONE, "", "TypeSoundIngame.NONE is out of range"},
      {Cinematic::GateOpen, "fx gate_open play", ""},
      {BreakableObjectSound::chest, "fx object_broken play", ""},
      {WeaponType::bow, "", "WeaponType.bow is not supported"},
      {Role::Monster, "", "Role.Monster is not supported"},
      {std::monostate{}, "", "None is not supported"},
  };
  for (const Case& c : cases) {
    errors.clear();
    ASSERT_TRUE(engine::EventLog::Open(path));  // one log a case
    sm->PlayFxSound(c.value);
    std::vector<std::string> s = Sounds();
    EXPECT_EQ(s.empty() ? "" : s.back(), c.sound) << SoundEnumName(c.value);
    // With the check above this means exactly one line for a value that plays and none for one
    // that is refused.
    EXPECT_LE(s.size(), 1u);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << SoundEnumName(c.value) << ": " << (errors.empty() ? "" : errors[0]);
    } else {
      ASSERT_EQ(errors.size(), 1u) << SoundEnumName(c.value);
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
  }
}

TEST_F(SoundManagerTest, StopSoundDispatchesOnTheEnumsTypeAndValue) {
  Make();
  // Stopping works on the whole effects source, not on one clip. LevelResult::Win therefore logs
  // "spin_wheel stop", the clip that was running, and WeaponType::bow is accepted here although
  // PlayFxSound refuses it.
  struct Case {
    SoundEnum value;
    std::string sound;
    std::string error;
  } cases[] = {
      {GameSound::Spin, "fx spin_wheel stop", ""},
      {LevelResult::Win, "fx spin_wheel stop", ""},
      {WeaponType::bow, "fx spin_wheel stop", ""},
      {TypeSoundIngame::PICK_COIN, "fx spin_wheel stop", ""},
      {Other::MineExplode, "fx spin_wheel stop", ""},
      {Other::TeleportIn, "", "Other.TeleportIn is out of range"},
      {GameSound::BGM_BONUS, "", "GameSound.BGM_BONUS is out of range"},
      {SingleKill::GOOD, "", "SingleKill.GOOD is not supported"},
      {Cinematic::DragonAppear, "", "Cinematic.DragonAppear is not supported"},
      {std::monostate{}, "", "None is not supported"},
  };
  for (const Case& c : cases) {
    // Started before the log is opened anew, so the only line a case can produce is its stop.
    sm->PlaySoundSpin();  // something on the effects source to stop
    errors.clear();
    ASSERT_TRUE(engine::EventLog::Open(path));
    sm->StopSound(c.value);
    std::vector<std::string> s = Sounds();
    EXPECT_EQ(s.empty() ? "" : s.back(), c.sound) << SoundEnumName(c.value);
    if (c.error.empty()) {
      EXPECT_EQ(sm->fxSound->ActiveVoices(), 0) << SoundEnumName(c.value);
      EXPECT_TRUE(errors.empty()) << SoundEnumName(c.value);
    } else {
      // A refused value must leave the running sound alone.
      EXPECT_GT(sm->fxSound->ActiveVoices(), 0) << SoundEnumName(c.value);
      ASSERT_EQ(errors.size(), 1u) << SoundEnumName(c.value);
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
  }
}

TEST_F(SoundManagerTest, StopFadesTheMusicOverOneSecondThenStopsIt) {
  Make();
  sm->PlayFxSound(GameSound::Lobby);
  Steps(0.5f);
  // Half of a one-second fade gives 0.5; the tolerance of 0.06 is a little more than one step of
  // 0.05.
  EXPECT_NEAR(sm->bgMusic->volume, 0.5f, 0.06f) << "new music fades in over 1 s";
  Steps(0.7f);
  EXPECT_FLOAT_EQ(sm->bgMusic->volume, 1.0f);
  sm->StopSound(GameSound::BGM);  // the lobby music shares the source: it fades too
  Steps(0.5f);
  EXPECT_NEAR(sm->bgMusic->volume, 0.5f, 0.06f);
  EXPECT_TRUE(sm->bgMusic->isPlaying());
  // 0.5 + 0.6 = 1.1 s, just past the fade. The source keeps playing until the volume has run out,
  // so the log has the fade first and the stop at its end.
  Steps(0.6f);
  EXPECT_FALSE(sm->bgMusic->isPlaying());
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"music music_lobby play", "music music_lobby fade",
                                                 "music music_lobby stop"}));
}

TEST_F(SoundManagerTest, NewMusicCancelsARunningStopFade) {
  Make();
  sm->PlayFxSound(GameSound::Lobby);
  Steps(1.2f);
  sm->StopSound(GameSound::Lobby);
  Steps(0.5f);
  // The lobby fade is halfway here. The new track must neither take over its volume nor be stopped
  // by the half second still to come.
  sm->PlayFxSound(GameSound::BGM_BOSS);
  EXPECT_FLOAT_EQ(sm->bgMusic->volume, 0.0f) << "the new track starts from silence";
  // Long enough both for the old fade to have ended, had it survived, and for the new one-second
  // fade-in to finish.
  Steps(1.5f);
  EXPECT_TRUE(sm->bgMusic->isPlaying());
  EXPECT_FLOAT_EQ(sm->bgMusic->volume, 1.0f);
  EXPECT_EQ(sm->bgMusic->clip->name(), "music_chase");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"music music_lobby play", "music music_lobby fade",
                                                 "music music_chase play"}));
}

TEST_F(SoundManagerTest, MusicOffStartsMutedAtZeroAndIsNeverHeardWhileEffectsAre) {
  // Set before Make, since the manager reads it when it is created and starts with bgVol at 0.
  PlayerDataManager::SetMusicSetting(false);
  Make();
  EXPECT_FLOAT_EQ(sm->bgVol, 0.0f);
  sm->PlayFxSound(GameSound::Lobby);
  EXPECT_TRUE(sm->bgMusic->mute);
  EXPECT_FLOAT_EQ(sm->bgMusic->volume, 0.0f);
  // Longer than the one-second fade-in, so the fade must also aim at 0 and not at full volume.
  EXPECT_EQ(Level(1.5f), 0.0f);
  EXPECT_FLOAT_EQ(sm->bgMusic->volume, 0.0f);
  sm->PlaySoundButton();
  EXPECT_GT(Level(0.1f), 0.01f) << "effects still sound";
  // The lobby track was started while muted and is not started again here, so it has to have kept
  // playing unheard.
  sm->SettingMusic(true);  // toggled on: heard at once
  EXPECT_GT(Level(0.3f), 0.01f);
}

TEST_F(SoundManagerTest, CharacterSoundsFollowTheEffectsSetting) {
  Make();
  auto* zombie = engine::GameObject::Create("Zombie");
  // The character has no source yet: the first call provides one and later calls return the same.
  engine::AudioSource* src = SoundManager::SourceOf(zombie->transform());
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(SoundManager::SourceOf(zombie->transform()), src) << "one source a character";
  sm->PlaySoundZombieTransformation(src);
  EXPECT_GT(Level(0.3f), 0.01f);
  // Ends the transformation sound, whose tail would otherwise break the silence measured next.
  src->Stop();
  sm->SettingFxSound(false);
  sm->PlayDeadSound(true, src);
  EXPECT_FLOAT_EQ(src->volume, 0.0f);
  EXPECT_EQ(Level(0.5f), 0.0f);
  // False is the swing through the air and true the hit, each with its own clip.
  sm->PlayWeaponSound(Role::Sword, false, src);
  sm->PlayWeaponSound(Role::Sword, true, src);
  EXPECT_EQ(Level(0.4f), 0.0f);
  std::vector<std::string> s = Sounds();
  // With effects off a sound is still started and logged, only at volume 0, so all four lines are
  // there.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], "fx zombie_turn play");
  EXPECT_EQ(s[1].rfind("fx human_die_", 0), 0u) << s[1];  // a random one of the human cries
  EXPECT_EQ(s[2], "fx swing_sword play");
  EXPECT_EQ(s[3], "fx hit_sword play");
}

TEST_F(SoundManagerTest, OneFootstepLoopAtATimeRestartableAfterAStop) {
  Make();
  // Analytics drops every event until its service is up.
  game::GameService::AnalyticsInitialized = true;
  sm->PlayFootStep();
  sm->PlayFootStep();
  EXPECT_EQ(sm->fxSoundFootStep->ActiveVoices(), 1);
  EXPECT_TRUE(sm->isPlayFootStep);
  Steps(1.5f);
  EXPECT_TRUE(sm->fxSoundFootStep->isPlaying()) << "the step clip loops";
  // The second stop finds nothing playing and must not write another line, as the expected log
  // shows.
  sm->StopFootStep();
  sm->StopFootStep();  // standing still calls it every frame
  EXPECT_FALSE(sm->isPlayFootStep);
  EXPECT_FALSE(sm->fxSoundFootStep->isPlaying());
  sm->PlayFxSound(GameSound::Footstep);
  EXPECT_TRUE(sm->fxSoundFootStep->isPlaying());
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"footstep footstep_human play", "footstep footstep_human stop",
                                                 "footstep footstep_human play"}));
  // PlayFootStep and GameSound::Footstep started the steps twice in this test, yet the event is
  // counted once.
  EXPECT_EQ(AnalyticsLines("first_use_joystik"), 1) << "logged the first time only";
  // A static flag, put back so that later tests start without analytics.
  game::GameService::AnalyticsInitialized = false;
}

TEST_F(SoundManagerTest, EveryListedClipExistsAndTheStingsAreRight) {
  Make();
  // errors[0] is evaluated only when the expectation fails, so an empty list is not indexed.
  EXPECT_TRUE(errors.empty()) << errors[0];
  const SoundData& d = sm->soundData;
  for (const auto& c : {d.AudioClickBtn, d.AudioFootStepHuman, d.AudioFootStepZombie, d.AudioRevive, d.AudioReward,
                        d.AudioSpinWheel, d.AudioStartCrewmate, d.AudioStartMonster, d.AudioWin, d.AudioLose,
                        d.AudioLobby, d.AudioOverTime, d.AudioZombieTurn, d.AudioZombieDie, d.ObjectBroken})
    ASSERT_TRUE(c && c->frames() > 0);
  EXPECT_GE(d.AudioBgs.size(), 3u);
  EXPECT_EQ(d.AudioAttacks.size(), 5u) << "one per role";
  EXPECT_EQ(d.ListAudioCollects.size(), 3u);
  EXPECT_EQ(d.Others.size(), 5u);
  EXPECT_EQ(d.AudioSingleKills.size(), 4u);
  EXPECT_EQ(d.AudioMultiKills.size(), 3u);
  EXPECT_EQ(d.CinematicAudioClips.size(), 3u);
  // Every listed clip is its own sound: no clip is named twice, no two sound the same.
  std::vector<engine::AudioClipPtr> all = {d.AudioClickBtn, d.AudioFootStepHuman, d.AudioFootStepZombie, d.AudioRevive,
                                           d.AudioReward, d.AudioSpinWheel, d.AudioStartCrewmate, d.AudioStartMonster,
                                           d.AudioWin, d.AudioLose, d.AudioLobby, d.AudioOverTime, d.AudioZombieTurn,
                                           d.AudioZombieDie, d.ObjectBroken};
  for (const auto* list : {&d.AudioBgs, &d.CinematicAudioClips, &d.AudioSingleKills, &d.AudioMultiKills,
                           &d.AudioBossClips, &d.AudiosHumanDie, &d.ListAudioCollects, &d.Others})
    all.insert(all.end(), list->begin(), list->end());
  // A weapon has two clips, so the five roles add ten to the list.
  for (const WeaponSound& w : d.AudioAttacks) {
    all.push_back(w.swing);
    all.push_back(w.hit);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    // Has to stop the test on a missing clip, because the next line uses it.
    ASSERT_TRUE(all[i]) << "clip " << i << " of the list is missing";
    // Compares the samples, not the names, so the same audio under two names is caught. Running j
    // up to i takes each pair once.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(all[i]->FloatSamples(), all[j]->FloatSamples()) << all[i]->name() << " " << all[j]->name();
  }
  EXPECT_GT(engine::CaptureRms(d.AudioLobby->FloatSamples(), 0, static_cast<long>(d.AudioLobby->frames())), 0.01f);
  // The result is heard from the crewmates' side: a monster win plays the losing sting.
  sm->PlaySoundWinMonster();
  sm->PlaySoundWinCrewmate();
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"fx sting_lose play", "fx sting_win play"}));
}

}  // namespace
