#pragma once
// The one place that plays music and effects: four sources (music, effects, footsteps, end
// of game) on the manager's object, the clips in `soundData`, and the sound and music
// settings. Every start, stop and fade it makes is written to the event log as a "sound" line.
//
// A value the manager cannot play (an unsupported enum type or a value outside its enum) is
// logged with its name and plays nothing: a wrong sound request never ends the run.
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "game/game/game_types.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_types.h"

namespace game {

class SoundManager : public engine::Behaviour {
 public:
  static SoundManager* Instance();
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  // ---- by enum ----
  void PlayFxSound(const SoundEnum& soundEnum);
  void StopSound(const SoundEnum& soundEnum);

  // ---- music ----
  void PlayBGM(const engine::AudioClipPtr& clip);
  void PlayBGM(int index);

  // ---- effects ----
  /// On a character's own source, at the effects volume.
  void PlayFxSound(const engine::AudioClipPtr& clip, engine::AudioSource* audioSource);
  /// One-shot on the effects source.
  void PlayFxSound(const engine::AudioClipPtr& clip);
  /// An `Other` clip on a character's own source (WeaponTake, TeleportIn...).
  void PlayFxSound(Other other, engine::AudioSource* audioSource);
  /// A device's `Other` clip heard from the device's object (a hole, a fire); nullptr plays
  /// it flat on the effects source.
  void PlayFxSound(Other other, const engine::Component* source);
  /// A clip heard from `position` at the effects volume (a prop breaking).
  void PlayClipAtPoint(const engine::AudioClipPtr& clip, engine::Vector3 position);
  void PlayWeaponSound(Role role, bool isHit, engine::AudioSource* audioSource);
  void PlayDeadSound(bool isHuman, engine::AudioSource* audioSource);
  void PlaySoundZombieTransformation(engine::AudioSource* audioSource);
  void PlaySoundZombieDie(engine::AudioSource* audioSource);
  void PlaySoundButton();
  void PlaySoundSpin();
  void PlaySoundRevive();
  void PlaySoundReward();
  void PlaySoundStartCrewmate();
  void PlaySoundStartMonster();
  void PlaySoundWinCrewmate();
  void PlaySoundWinMonster();
  void PlaySoundOverTime();
  void PlaySoundCollectible(TypeSoundIngame typeSound);
  void StopFxSound();

  // ---- footsteps ----
  void PlayFootStep();
  void PlayFootStep(const engine::AudioClipPtr& clip);
  void StopFootStep();

  // ---- settings ----
  void SettingFxSound(bool isOn);
  void SettingMusic(bool isOn);
  static bool IsOnVibration();

  /// The source a character's sounds come from: its own, positioned, made on first use.
  static engine::AudioSource* SourceOf(engine::Component* owner);

  SoundData soundData;
  engine::AudioSource* bgMusic = nullptr;
  engine::AudioSource* fxSound = nullptr;
  engine::AudioSource* fxSoundFootStep = nullptr;
  engine::AudioSource* endGameSound = nullptr;
  float bgVol = 1.0f;
  bool isPlayFootStep = false;

  /// What plays now (tests and the headless summary).
  bool musicPlaying = false;
  GameSound currentMusic = GameSound::Lobby;
  LevelResult lastResultSound = LevelResult::NotDecided;
  int otherSoundsPlayed = 0;
  Other lastOtherSound = Other::MineExplode;

  template <class V>
  void Fields(V&) {}

 private:
  void MakeSources();
  void WriteCapture();
  void Music(GameSound which, const engine::AudioClipPtr& clip);
  void FadeOutMusic();
  void OneShot(const engine::AudioClipPtr& clip);
  void Unsupported(const SoundEnum& value);
  void OutOfRange(const SoundEnum& value);
  template <class List>
  void OneShotAt(const List& list, int index, const SoundEnum& value);
  // What the manager started, kept by itself: the event log follows these, never what a
  // device happens to be playing, so a seeded run logs the same lines on every backend.
  std::string lastFx_;
  bool fxSinceStop_ = false;
  bool musicOn_ = false;
  static constexpr int POINT_SOURCES = 6;
  engine::AudioSource* pointSources_[POINT_SOURCES] = {};
  int nextPoint_ = 0;
};

}  // namespace game
