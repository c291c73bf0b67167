#pragma once
// Everything the game remembers between runs, as named keys in the engine's preference store.
// Plain key reads and writes are static (they need no instance: Stats and Profile use them);
// the level-progress cache and the draw bags belong to the start scene's instance.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/game/data_level.h"
#include "game/game/game_types.h"
#include "game/game/stats.h"

namespace game {

class DataTextureSkin;
class DataRewardEndGame;
class DataLuckyWheel;
class DataTexture;
class DataShopSkin;
class DataNotification;

class PlayerDataManager : public engine::Behaviour {
 public:
  // Key names (the equipment keys append the TypeEquipment name and, for items, the id).
  static constexpr std::string_view KEY_DATA_LEVEL = "DataLevel";
  static constexpr std::string_view KEY_DATA_LEVEL_BACKUP = "DataLevel.bak";
  static constexpr std::string_view KEY_MAX_LEVEL_REACHED = "DataMaxLevelReached";
  static constexpr std::string_view KEY_STATS = "Stats";
  static constexpr std::string_view KEY_STATS_BACKUP = "Stats.bak";
  static constexpr std::string_view KEY_TYPE_SKIN = "DataTypeSkin";
  static constexpr std::string_view KEY_EQUIP_SKIN = "DataEquipSkin";
  static constexpr std::string_view KEY_NUMBER_WATCH_VIDEO = "DataNumberWatchVideo";
  static constexpr std::string_view KEY_GOLD = "GOLD";
  static constexpr std::string_view KEY_KEY = "KEY";
  static constexpr std::string_view KEY_CURRENT_REWARD_END_GAME = "CurrentRewardEndGame";
  static constexpr std::string_view KEY_PROCESS_RECEIVE_END_GAME = "ProcessReceiveEndGame";
  static constexpr std::string_view KEY_NUMBER_WATCH_DAILY_VIDEO = "NumberWatchDailyVideo";
  static constexpr std::string_view KEY_FREE_SPIN = "FreeSpin";
  static constexpr std::string_view KEY_NUMBER_WATCH_VIDEO_SPIN = "NumberWatchVideoSpin";
  static constexpr std::string_view KEY_TIME_SPIN_FREE_WHEEL = "TimeSpinFreeWheel";
  static constexpr std::string_view KEY_TIME_LOGIN_SPIN_VIDEO = "TimeLoginSpinVideo";
  static constexpr std::string_view KEY_SOUND_SETTING = "SoundSetting";
  static constexpr std::string_view KEY_MUSIC_SETTING = "MusicSetting";
  static constexpr std::string_view KEY_NUMBER_PLAY = "NumberPlay";
  static constexpr std::string_view KEY_LAST_LEVEL_ROLES = "LastLevelRoles";
  static constexpr std::string_view KEY_BONUS_PREFIX = "bonus_";

  /// Refreshes the persistent player after an equip change (HAT/SKIN re-dress it, PET gives
  /// it the pet). Wired by the character code; called only for HAT, SKIN and PET. Failures
  /// are logged and swallowed so that a stored equip id always stays stored.
  static std::function<void(TypeEquipment, int)> onEquipChanged;

  /// The unlock key of an item, e.g. "DataTypeSkinHAT3".
  static std::string UnlockSkinKey(TypeEquipment type, int id);
  /// The equip key of a type, e.g. "DataEquipSkinPET".
  static std::string EquipSkinKey(TypeEquipment type);
  /// The video-count key of an item, e.g. "DataNumberWatchVideoSKIN12".
  static std::string NumberWatchVideoKey(TypeEquipment type, int id);

  // Level progress.
  /// The cached record, read from "DataLevel" on first use. A stored text that does not
  /// parse or holds an unknown level kind is copied to "DataLevel.bak", logged, and read as a
  /// fresh record. The reference stays valid for the life of this object.
  DataLevel& GetDataLevel();
  /// Caches the record, stores it, and for a normal level raises the highest level reached.
  void SetDataLevel(const DataLevel& data);
  /// Mends a stored record that reads but cannot be played (`why`): the stored text goes to
  /// "DataLevel.bak" with a warning, and a fresh record takes its place.
  DataLevel& DiscardDataLevel(const std::string& why);
  static int GetMaxLevelReached();
  /// Stores the larger of the stored value and `currentLevel`.
  static void SetMaxLevelReached(int currentLevel);

  /// The stored stats; empty or blank text reads as a fresh record, a text that does not
  /// parse is copied to "Stats.bak", logged, and read as a fresh record.
  static Stats GetStats();
  static void SetStats(const Stats& stats);

  // Equipment.
  /// Always true for COIN items; otherwise whether the item was unlocked.
  static bool GetUnlockSkin(TypeEquipment type, int id);
  static void SetUnlockSkin(TypeEquipment type, int id);
  /// The equipped id of a type; -1 = none.
  static int GetIdEquipSkin(TypeEquipment type);
  /// Stores the id, then refreshes the persistent player through onEquipChanged.
  static void SetIdEquipSkin(TypeEquipment type, int id);
  static int GetNumberWatchVideoSkin(TypeEquipment type, int id);
  static void SetNumberWatchVideoSkin(TypeEquipment type, int id, int number);

  // Economy and rewards.
  static int GetGold();
  static void SetGold(int count);
  static int GetKey();
  static void SetKey(int count);
  static int GetCurrentIndexRewardEndGame();
  static void SetCurrentIndexRewardEndGame(int index);
  static int GetProcessReceiveRewardEndGame();
  static void SetProcessReceiveRewardEndGame(int number);
  /// Video spins left today; defaults to numberSpinDaily.
  int GetNumberWatchDailyVideo() const;
  static void SetNumberWatchDailyVideo(int number);
  static bool GetFreeSpin();
  static void SetFreeSpin(bool isFree);
  static int GetNumberWatchVideoSpin();
  static void SetNumberWatchVideoSpin(int count);
  /// Date-time texts (SerializeDateTime JSON); empty when never set.
  static std::string GetTimeLoginSpinFreeWheel();
  static void SetTimeLoginSpinFreeWheel(const std::string& time);
  static std::string GetTimeLoginSpinVideo();
  static void SetTimeLoginSpinVideo(const std::string& time);

  // Settings and bookkeeping.
  static bool GetSoundSetting();
  static void SetSoundSetting(bool isOn);
  static bool GetMusicSetting();
  static void SetMusicSetting(bool isOn);
  static int GetNumberPlay();
  static void SetNumberPlay(int num);
  static bool GetBonus(const std::string& bonusId);
  static void SetBonus(const std::string& bonusId);
  /// Stores the role numbers joined by ",".
  static void SetLastLevelRoles(const std::vector<Role>& roles);
  /// Always empty: the stored roles are not read back.
  static std::vector<Role> GetLastLevelRoles();

  // Draw bags.
  /// A skin number in 0 … skinTextureCount − 1 for an AI character, without repetition until
  /// the bag is empty. (The DataTextureSkin overload arrives with the skin catalogue and passes
  /// its texture count here.) A count below 1 logs an error and answers -1.
  int GetIdSkinOtherPlayer(int skinTextureCount);
  /// Empties the skin bag so the next level draws from every skin again.
  void ClearListIdSkin();
  /// A display name without repetition, refilled with the whole list when empty.
  std::string GetName();
  /// The built-in display names GetName draws from.
  static const std::vector<std::string>& NameList();

  engine::Event<TypeItem> actionUITop;  ///< raised when coins or a key were added (top bar animates)
  DataTextureSkin* dataTexture = nullptr;          ///< skin catalogue (start scene)
  DataRewardEndGame* dataRewardEndGame = nullptr;  ///< end-game reward table (start scene)
  DataLuckyWheel* dataLuckyWheel = nullptr;        ///< lucky-wheel table (start scene)
  DataTexture* dataTextureIcon = nullptr;          ///< item and coin icons (start scene)
  DataShopSkin* dataShopSkin = nullptr;            ///< shop unlock terms (start scene)
  DataNotification* dataNotification = nullptr;    ///< local notification texts (start scene)

  /// Drops the table records that name items the icon catalogue lacks (logged), and takes the
  /// daily video spins from the wheel table.
  void Awake() override;

  template <class V>
  void Fields(V& v) {
    v("dataRewardEndGame", dataRewardEndGame);
    v("dataLuckyWheel", dataLuckyWheel);
    v("dataTextureIcon", dataTextureIcon);
    v("dataShopSkin", dataShopSkin);
    v("dataNotification", dataNotification);
  }
  /// Default of "NumberWatchDailyVideo"; stands in for DataLuckyWheel.NumberSpinDaily until
  /// the wheel table exists. [Limit: >= 0]
  int numberSpinDaily = 3;
  std::optional<DataLevel> dataLevel;        ///< cached progress record; empty until first read
  std::vector<int> listIdSkin;               ///< skin numbers not yet handed to AI characters this level
  std::vector<std::string> listNamePlayer;  ///< display names not yet handed out
};

}  // namespace game
