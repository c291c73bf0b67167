/*
 * Turns the game's enum values into names and checks numbers read from outside, using one constant
 * table per enum. The enum value is the index into its table, and the table's length is also the
 * upper bound for IsValid, so names and range checks stay in step. A new enumerator therefore
 * needs its name at the matching position.
 */
#include "game/game/game_types.h"

namespace game {
namespace {
// A negative value becomes a huge size_t in the cast, so the single upper-bound test catches it as
// well and the result is "?".
template <class E, size_t N>
std::string_view NameOf(E v, const std::array<std::string_view, N>& names) {
  auto i = static_cast<size_t>(v);
  return i < N ? names[i] : std::string_view("?");
}
constexpr std::array<std::string_view, 7> kGameStates{"LOBBY",   "PRE_START_GAME", "REVIVE",     "IN_GAME",
                                                      "END_GAME", "SHOW_ROLE",     "CHOOSE_ROLE"};
constexpr std::array<std::string_view, 3> kLevelTypes{"Bonus", "Tutorial", "NormalLevel"};
constexpr std::array<std::string_view, 3> kLevelResults{"NotDecided", "Win", "Lose"};
constexpr std::array<std::string_view, 5> kRoles{"Human", "Sword", "Hunter", "Monster", "Bat"};
// The trailing spaces belong to the stored names; trimming them would break exact comparisons with
// these strings.
constexpr std::array<std::string_view, 5> kRoleStored{"人  ", "剑  ", "猎人", "怪物 ", "拍"};
constexpr std::array<std::string_view, 5> kSkillStored{"", "剑  ", "猎人", "僵尸", "拍"};
constexpr std::array<std::string_view, 7> kCollectibles{"Gold",  "Speed",   "Key",   "Invisible",
                                                        "ReduceDetectRange", "Stealth", "Shield"};
constexpr std::array<std::string_view, 10> kWeapons{"None",     "zombie",     "bat",         "claymore", "kiem_dai",
                                                    "katana",   "laze_sword", "kiem_ngulam", "kiemran",  "bow"};
constexpr std::array<std::string_view, 5> kEquipment{"HAT", "SKIN", "PET", "SKILL", "COIN"};
constexpr std::array<std::string_view, 6> kPets{"CHICKEN", "HORSE", "MOUSE", "PENGUIN", "RABBIT", "SHEEP"};
}  // namespace

std::string_view GameStateName(GameState s) { return NameOf(s, kGameStates); }
// The match is exact and case-sensitive: "IN_GAME" is found at index 3 and becomes
// GameState::IN_GAME, while an unknown name, including "?", gives nullopt.
std::optional<GameState> GameStateFromName(std::string_view name) {
  for (size_t i = 0; i < kGameStates.size(); ++i)
    if (kGameStates[i] == name) return static_cast<GameState>(i);
  return std::nullopt;
}
std::string_view LevelTypeName(LevelType t) { return NameOf(t, kLevelTypes); }
std::string_view LevelResultName(LevelResult r) { return NameOf(r, kLevelResults); }
std::string_view RoleName(Role r) { return NameOf(r, kRoles); }
std::string_view RoleStoredName(Role r) { return NameOf(r, kRoleStored); }
std::string_view SkillStoredName(Skill s) { return NameOf(s, kSkillStored); }
std::string_view CollectibleTypeName(CollectibleType t) { return NameOf(t, kCollectibles); }
std::string_view WeaponTypeName(WeaponType t) { return NameOf(t, kWeapons); }
std::string_view TypeEquipmentName(TypeEquipment t) { return NameOf(t, kEquipment); }
std::string_view TypePetName(TypePet t) { return NameOf(t, kPets); }

// The unsigned cast turns -1 into 4294967295, so one comparison rejects both ends. This works only
// for enums numbered from 0 without gaps; TypeGift, with 0, 4, 5 and 6, could not be checked this
// way.
bool IsValid(GameState v) { return static_cast<uint32_t>(v) < kGameStates.size(); }
bool IsValid(LevelType v) { return static_cast<uint32_t>(v) < kLevelTypes.size(); }
bool IsValid(LevelResult v) { return static_cast<uint32_t>(v) < kLevelResults.size(); }
bool IsValid(Role v) { return static_cast<uint32_t>(v) < kRoles.size(); }
bool IsValid(Skill v) { return static_cast<uint32_t>(v) < kSkillStored.size(); }
bool IsValid(CollectibleType v) { return static_cast<uint32_t>(v) < kCollectibles.size(); }
bool IsValid(WeaponType v) { return static_cast<uint32_t>(v) < kWeapons.size(); }
bool IsValid(TypeEquipment v) { return static_cast<uint32_t>(v) < kEquipment.size(); }
bool IsValid(TypePet v) { return static_cast<uint32_t>(v) < kPets.size(); }

}  // namespace game
