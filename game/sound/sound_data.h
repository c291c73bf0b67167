/*
 * Groups shared clip handles by use; callers pick from the lists by position, and a null handle
 * marks a clip that was not found.
 */
#pragma once
// Every clip the sound manager plays, filled from content/sounds/sound_data.json.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace game {

struct WeaponSound {
  engine::AudioClipPtr swing;
  engine::AudioClipPtr hit;
};

struct SoundData {
  engine::AudioClipPtr AudioClickBtn, AudioFootStepHuman, AudioFootStepZombie, AudioRevive, AudioReward,
      AudioSpinWheel, AudioStartCrewmate, AudioStartMonster, AudioWin, AudioLose, AudioLobby;
  // Entry 0 doubles as the boss music, so the order matters.
  std::vector<engine::AudioClipPtr> AudioBgs;
  std::vector<engine::AudioClipPtr> CinematicAudioClips;
  engine::AudioClipPtr AudioOverTime;
  std::vector<engine::AudioClipPtr> AudioSingleKills, AudioMultiKills, AudioBossClips;
  std::vector<WeaponSound> AudioAttacks;  ///< one per Role value
  engine::AudioClipPtr AudioZombieTurn, AudioZombieDie;
  std::vector<engine::AudioClipPtr> AudiosHumanDie;
  engine::AudioClipPtr ObjectBroken;
  // Entry 0 belongs to PICK_COIN: lookups subtract one because NONE comes first in
  // TypeSoundIngame.
  std::vector<engine::AudioClipPtr> ListAudioCollects;
  std::vector<engine::AudioClipPtr> Others;
};

}  // namespace game
