/*
 * Turns sound requests from the game into calls on a few audio sources and writes what it starts
 * and stops to the event log. Awake starts the audio device, makes the sources, fills soundData
 * and applies the saved settings, in that order; LateUpdate then drives the audio engine each
 * frame. Requests by enum are sorted by type in PlayFxSound and StopSound and end in the same
 * helpers as the direct calls. Flags such as musicOn_, fxSinceStop_ and isPlayFootStep record what
 * was started, so that repeated stops are logged once. The volume of fxSound also serves as the
 * effects setting that other sources copy.
 */
#include "game/sound/sound_manager.h"

#include <cstdlib>
#include <random>

#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/render/camera.h"
#include "engine/storage/player_prefs.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/analytics.h"
#include "game/sound/sound_library.h"

namespace game {
namespace {

// The manager that woke last. The others stay alive but no longer drive the audio engine or write
// the capture.
SoundManager* g_instance = nullptr;
constexpr float FADE_SECONDS = 1.0f;

// The line is built only for an open log: footsteps and shots start many times a level.
void Emit(const char* kind, const engine::AudioClipPtr& clip, const char* action) {
  if (!engine::EventLog::IsOpen()) return;
  engine::EventLog::Emit("sound", {{"kind", kind}, {"clip", clip ? clip->name() : std::string("none")}, {"action", action}});
}

// Joins several lambdas into one callable for std::visit. Overload resolution prefers a lambda
// that names the exact type, so an auto lambda receives just the types left over.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Sound choices draw from their own sequence: which track or cry plays must never shift the
// game's seeded draws, so a seed plays the same level with or without sound.
int Pick(size_t count) {
  // The fixed seed gives the same order of picks in each run. An empty list yields 0, which is no
  // valid index, so callers test for empty first.
  static std::minstd_rand rng(20261224u);
  return count ? static_cast<int>(rng() % count) : 0;
}

template <class E>
int Index(E v) {
  return static_cast<int>(v);
}

}  // namespace

SoundManager* SoundManager::Instance() { return g_instance; }

void SoundManager::Awake() {
  g_instance = this;
  // The device outlives a manager, so a later one must not initialise it again. The capture length
  // is set before Init; text that atof cannot read counts as 0 seconds.
  if (!engine::Audio::IsInitialised()) {
    const char* keep = std::getenv("HH_AUDIO_KEEP");
    engine::Audio::SetCaptureKeepSeconds(keep ? static_cast<float>(std::atof(keep)) : 180.0f);
    engine::Audio::Init(engine::AudioBackend::Auto);
  }
  MakeSources();
  // Must follow Init, because Fill asks the backend whether to render music. Without a content
  // database soundData stays empty, and requests find no clip to play.
  if (engine::ContentDatabase* db = engine::ContentDatabase::Current()) SoundLibrary::Fill(db->Root(), soundData);
  SettingFxSound(PlayerDataManager::GetSoundSetting());
  SettingMusic(PlayerDataManager::GetMusicSetting());
  isPlayFootStep = false;
}

// Awake cleared the flag; this brings it back in line with the source, in case footsteps began
// between Awake and Start.
void SoundManager::Start() { isPlayFootStep = fxSoundFootStep && fxSoundFootStep->isPlaying(); }

// Under the capture backend, HH_AUDIO_WAV=FILE keeps what the run sounded like (the first
// HH_AUDIO_KEEP seconds, default 180) for listening or checking with sox.
void SoundManager::WriteCapture() {
  const char* wav = std::getenv("HH_AUDIO_WAV");
  if (!wav || !*wav || engine::Audio::Backend() != engine::AudioBackend::Capture || engine::Audio::Captured().empty())
    return;
  if (!engine::WriteWav(wav, engine::Audio::Captured(), engine::Audio::CAPTURE_RATE))
    engine::Log::Error(std::string("Sound: could not write ") + wav);
  // Both quitting and destruction call this method. Emptying the capture makes the second call
  // return early unless new sound was recorded, so the file is not written twice.
  engine::Audio::ClearCapture();
}

void SoundManager::OnApplicationQuit() {
  if (g_instance == this) WriteCapture();
}

void SoundManager::OnDestroy() {
  if (g_instance == this) WriteCapture();
  // The fade's callbacks hold a raw pointer to the source, so the fade has to end before the
  // source goes away.
  if (bgMusic) engine::Tweens::Kill(bgMusic);
  if (g_instance == this) g_instance = nullptr;
}

void SoundManager::MakeSources() {
  // bgMusic stands for all four sources, which are made together. That makes the call cheap to
  // repeat, and playing methods use it so that they also work before Awake.
  if (bgMusic) return;
  bgMusic = gameObject()->AddComponent<engine::AudioSource>();
  bgMusic->loop = true;
  fxSound = gameObject()->AddComponent<engine::AudioSource>();
  fxSoundFootStep = gameObject()->AddComponent<engine::AudioSource>();
  fxSoundFootStep->loop = true;
  endGameSound = gameObject()->AddComponent<engine::AudioSource>();
}

void SoundManager::LateUpdate() {
  // With two managers alive, letting both through would advance the audio engine twice per frame.
  if (g_instance != this) return;
  if (engine::Camera* cam = engine::Camera::main()) engine::Audio::SetListener(cam->transform());
  // Unscaled time keeps audio moving while the game's time scale is slowed or zero.
  engine::Audio::Update(engine::Time::unscaledDeltaTime());
}

// ---- errors ----

void SoundManager::Unsupported(const SoundEnum& value) {
  engine::Log::Error(SoundEnumName(value) + " is not supported");
}

void SoundManager::OutOfRange(const SoundEnum& value) {
  engine::Log::Error("Sound: " + SoundEnumName(value) + " is out of range");
}

template <class List>
void SoundManager::OneShotAt(const List& list, int index, const SoundEnum& value) {
  // Checked as an int before the cast: -1, which NONE minus one gives, would turn into a huge
  // size_t.
  if (index < 0 || index >= static_cast<int>(list.size())) return OutOfRange(value);
  OneShot(list[static_cast<size_t>(index)]);
}

// ---- by enum ----

void SoundManager::PlayFxSound(const SoundEnum& soundEnum) {
  std::visit(Overloaded{
                 [&](SingleKill v) { OneShotAt(soundData.AudioSingleKills, Index(v), soundEnum); },
                 [&](MultiKill v) { OneShotAt(soundData.AudioMultiKills, Index(v), soundEnum); },
                 [&](LevelResult v) {
                   if (v == LevelResult::Win) PlaySoundWinCrewmate();
                   else if (v == LevelResult::Lose) PlaySoundWinMonster();
                   else return OutOfRange(soundEnum);
                   // Reached just for Win and Lose; a refused value leaves the last result as it
                   // was.
                   lastResultSound = v;
                 },
                 [&](GameSound v) {
                   switch (v) {
                     case GameSound::BGM:
                     case GameSound::BGM_BONUS:
                     case GameSound::BGM_BONUS_2:
                       // The empty test guards the index, since Pick(0) still returns 0. With 3
                       // tracks, Pick gives 0, 1 or 2.
                       Music(v, soundData.AudioBgs.empty() ? nullptr
                                                           : soundData.AudioBgs[static_cast<size_t>(
                                                                 Pick(soundData.AudioBgs.size()))]);
                       break;
                     case GameSound::BGM_BOSS:
                       // The boss always gets the first track and draws nothing from Pick, so the
                       // sequence of later picks is unchanged.
                       Music(v, soundData.AudioBgs.empty() ? nullptr : soundData.AudioBgs[0]);
                       break;
                     case GameSound::Footstep: PlayFootStep(); break;
                     case GameSound::Spin: PlaySoundSpin(); break;
                     case GameSound::Lobby: Music(v, soundData.AudioLobby); break;
                     default: OutOfRange(soundEnum);
                   }
                 },
                 [&](Other v) {
                   int i = Index(v);
                   if (i < 0 || i >= static_cast<int>(soundData.Others.size())) return OutOfRange(soundEnum);
                   // Sets the clip on the effects source itself, unlike OneShot, which leaves the
                   // source's own clip alone.
                   PlayFxSound(soundData.Others[static_cast<size_t>(i)], fxSound);
                 },
                 [&](TypeSoundIngame v) { OneShotAt(soundData.ListAudioCollects, Index(v) - 1, soundEnum); },
                 [&](Cinematic v) {
                   int i = Index(v);
                   if (i < 0 || i >= static_cast<int>(soundData.CinematicAudioClips.size())) return OutOfRange(soundEnum);
                   PlayFxSound(soundData.CinematicAudioClips[static_cast<size_t>(i)], fxSound);
                 },
                 [&](BreakableObjectSound v) {
                   // All breakable objects share one clip, so the value is checked against the
                   // last enumerator instead of a list size.
                   if (Index(v) < 0 || Index(v) > Index(BreakableObjectSound::tree)) return OutOfRange(soundEnum);
                   OneShot(soundData.ObjectBroken);
                 },
                 [&](auto) { Unsupported(soundEnum); },
             },
             soundEnum);
}

// Effects cannot be stopped one by one: those branches stop the whole effects source, whatever it
// was playing. Music fades out instead of being cut.
void SoundManager::StopSound(const SoundEnum& soundEnum) {
  std::visit(Overloaded{
                 [&](GameSound v) {
                   switch (v) {
                     case GameSound::BGM:
                     case GameSound::Lobby: FadeOutMusic(); break;  // both share the music source
                     case GameSound::Footstep: StopFootStep(); break;
                     case GameSound::Spin: StopFxSound(); break;
                     default: OutOfRange(soundEnum);
                   }
                 },
                 [&](LevelResult) { StopFxSound(); },
                 [&](WeaponType) { StopFxSound(); },
                 [&](TypeSoundIngame) { StopFxSound(); },
                 [&](Other v) {
                   if (v == Other::MineExplode) StopFxSound();
                   else OutOfRange(soundEnum);
                 },
                 [&](auto) { Unsupported(soundEnum); },
             },
             soundEnum);
}

// ---- music ----

void SoundManager::Music(GameSound which, const engine::AudioClipPtr& clip) {
  currentMusic = which;
  PlayBGM(clip);
  musicPlaying = true;  // what the game state asked for, even when its clip is missing
}

void SoundManager::PlayBGM(const engine::AudioClipPtr& clip) {
  MakeSources();
  engine::AudioSource* src = bgMusic;
  // A fade still running (a stop-fade, or the fade-in of the track before) gives way.
  engine::Tweens::Kill(src);
  if (!clip) {  // no such clip in the content (the library said so when it loaded): silence
    src->Stop();
    // Logged just when a track was started and not yet faded, so asking twice for a missing clip
    // writes one stop line.
    if (musicOn_ && src->clip) Emit("music", src->clip, "stop");
    musicOn_ = false;
    return;
  }
  src->loop = true;
  src->clip = clip;
  // The track starts silent and rises to bgVol. With music switched off bgVol is 0, so the track
  // still runs, unheard, and SettingMusic(true) can bring it in midway.
  src->volume = 0.0f;
  engine::Tweens::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, bgVol, FADE_SECONDS)
      .SetEase(engine::Ease::Linear)
      .SetUpdate(true)
      .SetTarget(src)
      .SetLink(src);
  src->Play();
  musicPlaying = true;
  musicOn_ = true;
  Emit("music", clip, "play");
}

void SoundManager::PlayBGM(int index) {
  if (index < 0 || index >= static_cast<int>(soundData.AudioBgs.size())) {
    engine::Log::Error("Sound: music track " + std::to_string(index) + " is out of range");
    return;
  }
  PlayBGM(soundData.AudioBgs[static_cast<size_t>(index)]);
}

void SoundManager::FadeOutMusic() {
  MakeSources();
  engine::AudioSource* src = bgMusic;
  // Cleared before the early return: musicPlaying follows what was asked for, while musicOn_ tells
  // whether a track was really started.
  musicPlaying = false;
  if (!musicOn_) return;
  // A second stop during the fade returns above, so the fade is neither restarted nor logged
  // again.
  musicOn_ = false;
  // A fade-in still rising would write the same volume as the fade-out, so it ends first.
  engine::Tweens::Kill(src);
  // Kept in the completion callback, so the stop line names the track that faded.
  engine::AudioClipPtr clip = src->clip;
  Emit("music", clip, "fade");
  engine::Tweens::To([src] { return src->volume; }, [src](float v) { src->volume = v; }, 0.0f, FADE_SECONDS)
      .SetEase(engine::Ease::Linear)
      .SetUpdate(true)
      .SetTarget(src)
      .SetLink(src)
      .OnComplete([src, clip] {
        src->Stop();
        Emit("music", clip, "stop");
      });
}

// ---- effects ----

void SoundManager::OneShot(const engine::AudioClipPtr& clip) {
  MakeSources();
  if (!clip) return;
  fxSound->PlayOneShot(clip);
  // StopFxSound names this clip in its log line; the flag tells it that something was started
  // since the last stop.
  lastFx_ = clip->name();
  fxSinceStop_ = true;
  Emit("fx", clip, "play");
}

void SoundManager::PlayFxSound(const engine::AudioClipPtr& clip) { OneShot(clip); }

void SoundManager::PlayFxSound(const engine::AudioClipPtr& clip, engine::AudioSource* audioSource) {
  MakeSources();
  if (!clip || !audioSource) return;
  // Copied at each start, which is how the effects setting reaches a character's own source. A
  // change of setting is picked up there with the next sound.
  audioSource->volume = fxSound->volume;
  audioSource->clip = clip;
  audioSource->Play();
  // Sounds on other sources are not touched by StopFxSound, so they must not count as something it
  // stopped.
  if (audioSource == fxSound) {
    lastFx_ = clip->name();
    fxSinceStop_ = true;
  }
  Emit("fx", clip, "play");
}

void SoundManager::PlayFxSound(Other other, engine::AudioSource* audioSource) {
  int i = static_cast<int>(other);
  if (i < 0 || i >= static_cast<int>(soundData.Others.size())) return OutOfRange(other);
  // Counted before the clip is looked at, so a request counts even when its clip is missing or
  // audioSource is null.
  lastOtherSound = other;
  ++otherSoundsPlayed;
  PlayFxSound(soundData.Others[static_cast<size_t>(i)], audioSource);
}

void SoundManager::PlayFxSound(Other other, const engine::Component* source) {
  // With no object to hear it from, the sound goes to the effects source; otherwise it takes a
  // pooled source at the object's position.
  if (!source) {
    MakeSources();
    PlayFxSound(other, fxSound);
    return;
  }
  int i = static_cast<int>(other);
  if (i < 0 || i >= static_cast<int>(soundData.Others.size())) return OutOfRange(other);
  lastOtherSound = other;
  ++otherSoundsPlayed;
  PlayClipAtPoint(soundData.Others[static_cast<size_t>(i)], source->transform()->position());
}

void SoundManager::PlayClipAtPoint(const engine::AudioClipPtr& clip, engine::Vector3 position) {
  MakeSources();
  if (!clip) return;
  // The sources form a ring, made on first use and then reused. The reference lets the new source
  // be stored in its slot. With 6 slots, nextPoint_ goes from 5 back to 0, so the seventh sound
  // moves the first source to its own position.
  engine::AudioSource*& slot = pointSources_[nextPoint_];
  nextPoint_ = (nextPoint_ + 1) % POINT_SOURCES;
  if (!slot) {
    // A child of the manager's object, so the sound does not depend on the life of the thing that
    // caused it.
    auto* go = engine::GameObject::Create("SoundAtPoint", transform());
    slot = go->AddComponent<engine::AudioSource>();
    slot->spatialBlend = 1.0f;
  }
  slot->transform()->set_position(position);
  slot->volume = fxSound->volume;
  slot->PlayOneShot(clip);
  Emit("fx", clip, "play");
}

void SoundManager::PlayWeaponSound(Role role, bool isHit, engine::AudioSource* audioSource) {
  int i = static_cast<int>(role);
  if (i < 0 || i >= static_cast<int>(soundData.AudioAttacks.size())) return OutOfRange(role);
  const WeaponSound& ws = soundData.AudioAttacks[static_cast<size_t>(i)];
  if (!audioSource) return;
  // A hit is a one-shot and leaves the source's clip in place; a swing becomes the source's clip
  // through PlayFxSound, which also handles a missing one.
  if (isHit) {
    if (!ws.hit) return;
    // MakeSources is not called on this path, so fxSound may still be null; full volume stands in
    // then.
    audioSource->volume = fxSound ? fxSound->volume : 1.0f;
    audioSource->PlayOneShot(ws.hit);
    Emit("fx", ws.hit, "play");
  } else {
    PlayFxSound(ws.swing, audioSource);
  }
}

void SoundManager::PlayDeadSound(bool isHuman, engine::AudioSource* audioSource) {
  if (isHuman) {
    // Returning here keeps the index valid, since Pick gives 0 for an empty list.
    if (soundData.AudiosHumanDie.empty()) return;
    PlayFxSound(soundData.AudiosHumanDie[static_cast<size_t>(
                    Pick(soundData.AudiosHumanDie.size()))],
                audioSource);
  } else {
    PlayFxSound(soundData.AudioZombieDie, audioSource);
  }
}

void SoundManager::PlaySoundZombieTransformation(engine::AudioSource* s) { PlayFxSound(soundData.AudioZombieTurn, s); }
void SoundManager::PlaySoundZombieDie(engine::AudioSource* s) { PlayFxSound(soundData.AudioZombieDie, s); }
void SoundManager::PlaySoundButton() { OneShot(soundData.AudioClickBtn); }
void SoundManager::PlaySoundSpin() { OneShot(soundData.AudioSpinWheel); }
void SoundManager::PlaySoundRevive() { OneShot(soundData.AudioRevive); }
void SoundManager::PlaySoundReward() { OneShot(soundData.AudioReward); }
void SoundManager::PlaySoundStartCrewmate() { OneShot(soundData.AudioStartCrewmate); }
void SoundManager::PlaySoundStartMonster() { OneShot(soundData.AudioStartMonster); }
void SoundManager::PlaySoundWinCrewmate() { OneShot(soundData.AudioWin); }
void SoundManager::PlaySoundWinMonster() { OneShot(soundData.AudioLose); }
void SoundManager::PlaySoundOverTime() { OneShot(soundData.AudioOverTime); }
void SoundManager::PlaySoundCollectible(TypeSoundIngame typeSound) {
  OneShotAt(soundData.ListAudioCollects, static_cast<int>(typeSound) - 1, typeSound);
}

void SoundManager::StopFxSound() {
  MakeSources();
  fxSound->Stop();
  // The source is stopped in any case, but the log gets a line just for the first stop after an
  // effect started.
  if (!fxSinceStop_) return;
  fxSinceStop_ = false;
  if (engine::EventLog::IsOpen())
    engine::EventLog::Emit("sound", {{"kind", "fx"}, {"clip", lastFx_.empty() ? "none" : lastFx_}, {"action", "stop"}});
}

// ---- footsteps ----

void SoundManager::PlayFootStep() {
  // A loop already running is left alone, so calling this repeatedly while moving does not restart
  // the clip.
  if (isPlayFootStep) return;
  MakeSources();
  Character* player = nullptr;
  if (GameManager* gm = GameManager::Instance)
    if (LevelManager* level = gm->CurrentLevelManager()) player = level->Player();
  // Without a game manager, level or player the human clip is used; just the Monster role gets the
  // zombie one.
  engine::AudioClipPtr clip =
      player && player->GetRole() == Role::Monster ? soundData.AudioFootStepZombie : soundData.AudioFootStepHuman;
  // Set even when the clip is missing, so the lookup is not repeated until StopFootStep clears it.
  isPlayFootStep = true;
  fxSoundFootStep->clip = clip;
  fxSoundFootStep->Play();
  if (clip) Emit("footstep", clip, "play");
  Analytics::LogFirstLogJoystick();
}

void SoundManager::PlayFootStep(const engine::AudioClipPtr& clip) {
  // Unlike the version above, a null clip leaves the flag clear, so a later call can still start
  // footsteps.
  if (isPlayFootStep || !clip) return;
  MakeSources();
  isPlayFootStep = true;
  fxSoundFootStep->clip = clip;
  fxSoundFootStep->Play();
  Emit("footstep", clip, "play");
}

void SoundManager::StopFootStep() {
  // Called every frame the player stands still: only a running loop is stopped and logged.
  if (!isPlayFootStep) return;
  isPlayFootStep = false;
  if (!fxSoundFootStep) return;
  fxSoundFootStep->Stop();
  if (fxSoundFootStep->clip) Emit("footstep", fxSoundFootStep->clip, "stop");
}

// ---- settings ----

void SoundManager::SettingFxSound(bool isOn) {
  MakeSources();
  for (engine::AudioSource* s : {fxSound, fxSoundFootStep}) {
    // Volume goes to 0 as well as mute being set, because characters' and point sources copy the
    // volume but not the mute.
    s->volume = isOn ? 1.0f : 0.0f;
    s->mute = !isOn;
  }
}

void SoundManager::SettingMusic(bool isOn) {
  MakeSources();
  // Later fade-ins rise to this value, so the setting also holds for tracks started afterwards.
  bgVol = isOn ? 1.0f : 0.0f;
  // A running fade would overwrite the volume set on the next line.
  engine::Tweens::Kill(bgMusic);
  bgMusic->volume = bgVol;
  bgMusic->mute = !isOn;
}

// Vibration counts as on until a setting has been saved, through the default of 1.
bool SoundManager::IsOnVibration() { return engine::PlayerPrefs::GetInt("OnVibration", 1) == 1; }

engine::AudioSource* SoundManager::SourceOf(engine::Component* owner) {
  if (!owner || !owner->gameObject()) return nullptr;
  if (auto* s = owner->GetComponent<engine::AudioSource>()) return s;
  auto* s = owner->gameObject()->AddComponent<engine::AudioSource>();
  // Set just on a source made here; one the object already had keeps its own blend.
  s->spatialBlend = 1.0f;
  return s;
}

}  // namespace game
