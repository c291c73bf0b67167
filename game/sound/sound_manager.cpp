#include "game/sound/sound_manager.h"

#include <stdexcept>

namespace game {
namespace {
SoundManager* g_instance = nullptr;
}

SoundManager* SoundManager::Instance() { return g_instance; }
void SoundManager::Awake() { g_instance = this; }
void SoundManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void SoundManager::PlayFxSound(GameSound sound) {
  switch (sound) {
    case GameSound::BGM:
    case GameSound::BGM_BONUS:
    case GameSound::BGM_BONUS_2:
    case GameSound::BGM_BOSS:
    case GameSound::Lobby:
      musicPlaying = true;
      currentMusic = sound;
      break;
    case GameSound::Footstep: isPlayFootStep = true; break;
    case GameSound::Spin: break;
    default: throw std::out_of_range("sound");
  }
}

void SoundManager::PlayFxSound(LevelResult result) {
  if (result != LevelResult::Win && result != LevelResult::Lose) throw std::out_of_range("result");
  lastResultSound = result;
}

void SoundManager::PlayFxSound(Other sound, const engine::Component*) {
  if (static_cast<int32_t>(sound) < 0 || static_cast<int32_t>(sound) > static_cast<int32_t>(Other::FireBurst))
    throw std::out_of_range("other sound");
  lastOtherSound = sound;
  ++otherSoundsPlayed;
}

void SoundManager::StopSound(GameSound sound) {
  switch (sound) {
    case GameSound::BGM:
    case GameSound::Lobby: musicPlaying = false; break;  // both share the music source
    case GameSound::Footstep: StopFootStep(); break;
    case GameSound::Spin: break;
    default: throw std::out_of_range("sound");
  }
}

void SoundManager::StopFootStep() { isPlayFootStep = false; }

}  // namespace game
