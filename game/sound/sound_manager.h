#pragma once
// The one place that plays music and effects. The audio module arrives later; until then
// the manager keeps what it was asked to play so the game flow can be followed and tested.
#include "engine/core/component.h"
#include "game/game/game_types.h"

namespace game {

enum class GameSound : int32_t { BGM = 0, BGM_BONUS = 1, BGM_BONUS_2 = 2, BGM_BOSS = 3, Footstep = 4, Spin = 5, Lobby = 6 };
/// One-off effects of the level's devices (indices into the sound data's other clips).
enum class Other : int32_t { MineExplode = 0, TeleportIn = 1, TeleportOut = 2, WeaponTake = 3, FireBurst = 4 };

class SoundManager : public engine::Behaviour {
 public:
  static SoundManager* Instance();
  void Awake() override;
  void OnDestroy() override;

  void PlayFxSound(GameSound sound);
  void PlayFxSound(LevelResult result);
  /// A device's effect played at `source` (its object's position); nullptr plays it flat.
  void PlayFxSound(Other sound, const engine::Component* source);
  void StopSound(GameSound sound);
  void StopFootStep();

  /// What plays now (tests and the headless summary).
  bool musicPlaying = false;
  GameSound currentMusic = GameSound::Lobby;
  bool isPlayFootStep = false;
  LevelResult lastResultSound = LevelResult::NotDecided;
  int otherSoundsPlayed = 0;
  Other lastOtherSound = Other::MineExplode;

  template <class V>
  void Fields(V&) {}
};

}  // namespace game
