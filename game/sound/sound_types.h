#pragma once
// The sound enums callers pass to the sound manager; each enum's type picks the clip list and
// its value the clip.
#include <cstdint>
#include <string>
#include <variant>

#include "game/game/game_types.h"

namespace game {

enum class GameSound : int32_t { BGM = 0, BGM_BONUS = 1, BGM_BONUS_2 = 2, BGM_BOSS = 3, Footstep = 4, Spin = 5, Lobby = 6 };
enum class Other : int32_t { MineExplode = 0, TeleportIn = 1, TeleportOut = 2, WeaponTake = 3, FireBurst = 4 };
enum class BreakableObjectSound : int32_t { pots = 0, stone = 1, chest = 2, tree = 3 };
enum class Cinematic : int32_t { DragonAppear = 0, DragonTakePrincess = 1, GateOpen = 2 };
enum class TypeSoundIngame : int32_t { NONE = 0, PICK_COIN = 1, COLLECT_SPEED = 2, COLLECT_KEY = 3 };
enum class SingleKill : int32_t { GOOD = 0, GREAT = 1, PERFECT = 2, TOTAL = 3 };
enum class MultiKill : int32_t { DOUBLE_KILL = 0, MULTI_KILL = 1, ULTRA_KILL = 2 };

/// Any value a caller may hand to PlayFxSound / StopSound; monostate is "none". Role and
/// WeaponType are here because callers pass them, though not every operation supports them.
using SoundEnum = std::variant<std::monostate, SingleKill, MultiKill, LevelResult, GameSound, Other, TypeSoundIngame,
                               Cinematic, BreakableObjectSound, WeaponType, Role>;

/// "GameSound.BGM", "Other.7" for a value outside the enum, "None".
std::string SoundEnumName(const SoundEnum& value);

}  // namespace game
