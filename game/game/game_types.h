#pragma once
// Enumerations shared across the game's subsystems, with the numbers saves and content use.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class GameState : int32_t {
  LOBBY = 0,
  PRE_START_GAME = 1,
  REVIVE = 2,
  IN_GAME = 3,
  END_GAME = 4,
  SHOW_ROLE = 5,
  CHOOSE_ROLE = 6,
};

enum class LevelType : int32_t { Bonus = 0, Tutorial = 1, NormalLevel = 2 };
enum class LevelResult : int32_t { NotDecided = 0, Win = 1, Lose = 2 };

enum class Role : int32_t { Human = 0, Sword = 1, Hunter = 2, Monster = 3, Bat = 4 };
enum class Skill : int32_t { NotSet = 0, Sword = 1, Hunter = 2, Zombie = 3, Bat = 4 };
enum class ZombieState : int32_t { Human = 0, Transforming = 1, GettingUp = 2, Zombie = 3 };

enum class CollectibleType : int32_t {
  Gold = 0,
  Speed = 1,
  Key = 2,
  Invisible = 3,
  ReduceDetectRange = 4,
  Stealth = 5,
  Shield = 6,
};

enum class WeaponType : int32_t {
  None = 0,
  zombie = 1,
  bat = 2,
  claymore = 3,
  kiem_dai = 4,
  katana = 5,
  laze_sword = 6,
  kiem_ngulam = 7,
  kiemran = 8,
  bow = 9,
};

enum class TypeEquipment : int32_t { HAT = 0, SKIN = 1, PET = 2, SKILL = 3, COIN = 4 };
enum class TypeItem : int32_t { Coin = 0, Key = 1 };
enum class TypeDialogReward : int32_t { LUCKY_WHEEL = 0, END_GAME = 1 };
enum TypeUnlockSkin : int32_t { NONE = 0, SPIN = 2, COIN = 4, VIDEO = 8 };
/// Lucky-wheel prize kinds; the wheel gives nothing for other values.
enum class TypeGift : int32_t { GOLD = 0, HAT = 4, SKIN = 5, PET = 6 };
enum class TypeNoti : int32_t { None = 0, Spin = 1, Open_App = 2 };
enum class TypePet : int32_t { CHICKEN = 0, HORSE = 1, MOUSE = 2, PENGUIN = 3, RABBIT = 4, SHEEP = 5 };
enum class RewardAdStatus : int32_t {
  NoInternet = 0,
  ShowVideoReward = 1,
  ShowInterstitialReward = 2,
  NoVideoNoInterstitialReward = 3,
};

// Names as the event log, content and persisted keys spell them.
std::string_view GameStateName(GameState s);
std::optional<GameState> GameStateFromName(std::string_view name);
std::string_view LevelTypeName(LevelType t);
std::string_view LevelResultName(LevelResult r);
std::string_view RoleName(Role r);
/// The stored (displayed) names: "人  ", "剑  ", "猎人", "怪物 ", "拍".
std::string_view RoleStoredName(Role r);
std::string_view SkillStoredName(Skill s);
std::string_view CollectibleTypeName(CollectibleType t);
std::string_view WeaponTypeName(WeaponType t);
std::string_view TypeEquipmentName(TypeEquipment t);
/// "CHICKEN" ... "SHEEP"; the pet templates are named after them ("pet_chicken").
std::string_view TypePetName(TypePet t);

/// Range checks for values read from saves and content.
bool IsValid(GameState v);
bool IsValid(LevelType v);
bool IsValid(LevelResult v);
bool IsValid(Role v);
bool IsValid(Skill v);
bool IsValid(CollectibleType v);
bool IsValid(WeaponType v);
bool IsValid(TypeEquipment v);
bool IsValid(TypePet v);

}  // namespace game
