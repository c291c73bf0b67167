/*
 * Turns a SoundEnum value into text such as "GameSound.Spin" for log messages. SoundEnumName
 * visits the variant, Namer picks the overload for the type it holds, and Named looks the value up
 * in that type's table of names. A value beyond its table is printed as a number, so even a bad
 * cast gives a readable line.
 */
#include "game/sound/sound_types.h"

#include <array>
#include <string_view>

namespace game {
namespace {

template <class E, size_t N>
std::string Named(const char* type, E v, const std::array<std::string_view, N>& names) {
  // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295, fails i < N and
  // is printed as "-1". A GameSound of 9 gives "GameSound.9".
  auto i = static_cast<uint32_t>(v);
  return std::string(type) + "." + (i < N ? std::string(names[i]) : std::to_string(static_cast<int32_t>(v)));
}

// In these tables the position is the enumerator's number, so Spin, value 5, is the sixth name. An
// enumerator added or moved needs the same change here, array size included, or log lines carry
// the wrong name.
constexpr std::array<std::string_view, 7> kGameSound = {"BGM", "BGM_BONUS", "BGM_BONUS_2", "BGM_BOSS",
                                                        "Footstep", "Spin", "Lobby"};
constexpr std::array<std::string_view, 4> kOther = {"MineExplode", "TeleportIn", "TeleportOut", "WeaponTake"};
constexpr std::array<std::string_view, 4> kBreakable = {"pots", "stone", "chest", "tree"};
constexpr std::array<std::string_view, 3> kCinematic = {"DragonAppear", "DragonTakePrincess", "GateOpen"};
constexpr std::array<std::string_view, 4> kIngame = {"NONE", "PICK_COIN", "COLLECT_SPEED", "COLLECT_KEY"};
constexpr std::array<std::string_view, 4> kSingle = {"GOOD", "GREAT", "PERFECT", "TOTAL"};
constexpr std::array<std::string_view, 3> kMulti = {"DOUBLE_KILL", "MULTI_KILL", "ULTRA_KILL"};
constexpr std::array<std::string_view, 3> kResult = {"NotDecided", "Win", "Lose"};
constexpr std::array<std::string_view, 5> kRole = {"Human", "Sword", "Hunter", "Monster", "Bat"};
constexpr std::array<std::string_view, 10> kWeapon = {"None", "zombie", "bat", "claymore", "kiem_dai",
                                                      "katana", "laze_sword", "kiem_ngulam", "kiemran", "bow"};

// There is no catch-all overload, so a new enum type in the variant fails to compile until it is
// named here. The empty variant gives plain "None", without a type in front.
struct Namer {
  std::string operator()(std::monostate) const { return "None"; }
  std::string operator()(SingleKill v) const { return Named("SingleKill", v, kSingle); }
  std::string operator()(MultiKill v) const { return Named("MultiKill", v, kMulti); }
  std::string operator()(LevelResult v) const { return Named("LevelResult", v, kResult); }
  std::string operator()(GameSound v) const { return Named("GameSound", v, kGameSound); }
  std::string operator()(Other v) const { return Named("Other", v, kOther); }
  std::string operator()(TypeSoundIngame v) const { return Named("TypeSoundIngame", v, kIngame); }
  std::string operator()(Cinematic v) const { return Named("Cinematic", v, kCinematic); }
  std::string operator()(BreakableObjectSound v) const { return Named("BreakableObjectSound", v, kBreakable); }
  std::string operator()(WeaponType v) const { return Named("WeaponType", v, kWeapon); }
  std::string operator()(Role v) const { return Named("Role", v, kRole); }
};

}  // namespace

std::string SoundEnumName(const SoundEnum& value) { return std::visit(Namer{}, value); }

}  // namespace game
