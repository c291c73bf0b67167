/*
 * Keeps the game's saved values in PlayerPrefs and answers with a default for a key that was never
 * stored. Plain values go to the store on each call, whereas level progress is read once and then
 * served from `dataLevel`, so a change made through that reference is kept only after
 * SetDataLevel. The JSON records must both parse and pass Problem(); a text failing either is
 * copied to a backup key before a fresh record is used. Awake should run before the daily spin
 * count is asked for, as it sets that default. The draw bags live in memory only and refill when
 * found empty.
 */
#include "game/player_data/player_data_manager.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/player_data/catalogue_check.h"
#include "game/player_data/data_lucky_wheel.h"

namespace game {

void PlayerDataManager::Awake() {
  CatalogueCheck::Check(dataTextureIcon, dataShopSkin, dataLuckyWheel, dataRewardEndGame, dataNotification);
  // Without a wheel table the member keeps its initial 3, which GetNumberWatchDailyVideo then uses
  // as its default.
  if (dataLuckyWheel) numberSpinDaily = dataLuckyWheel->NumberSpinDaily;
}

using engine::PlayerPrefs;

namespace {
// A string_view does not convert to std::string implicitly, so the key constants are copied here
// for joining and for the store calls.
std::string K(std::string_view key) { return std::string(key); }

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A record that cannot be read is kept under a backup key before anything can overwrite it.
void KeepBadRecord(std::string_view key, std::string_view backupKey, const std::string& text,
                   const std::string& why) {
  // Each record has one backup slot, so a later bad text replaces an earlier one. The main key is
  // left alone: until a new record is stored, reading it again meets the same bad text.
  PlayerPrefs::SetString(K(backupKey), text);
  engine::Log::Warning("PlayerDataManager: stored \"" + K(key) + "\" is unreadable (" + why +
                       "); starting from a fresh record, the old text is kept in \"" + K(backupKey) + "\"");
}
}  // namespace

std::function<void(TypeEquipment, int)> PlayerDataManager::onEquipChanged;

namespace {
// Shared by UnlockSkinKey and GetUnlockSkin so that the written and the read key cannot differ. It
// appends to the caller's string, which lets GetUnlockSkin reuse its buffer.
void AppendUnlockSkinKey(std::string& out, TypeEquipment type, int id) {
  out.append(PlayerDataManager::KEY_TYPE_SKIN);
  out.append(TypeEquipmentName(type));
  out.append(std::to_string(id));
}
}  // namespace

std::string PlayerDataManager::UnlockSkinKey(TypeEquipment type, int id) {
  std::string key;
  AppendUnlockSkinKey(key, type, id);
  return key;
}
std::string PlayerDataManager::EquipSkinKey(TypeEquipment type) {
  return K(KEY_EQUIP_SKIN) + K(TypeEquipmentName(type));
}
std::string PlayerDataManager::NumberWatchVideoKey(TypeEquipment type, int id) {
  return K(KEY_NUMBER_WATCH_VIDEO) + K(TypeEquipmentName(type)) + std::to_string(id);
}

DataLevel& PlayerDataManager::GetDataLevel() {
  // A filled cache ends the call here, so a damaged text is backed up and logged on the first read
  // only, not on each call.
  if (dataLevel) return *dataLevel;
  DataLevel fresh;
  std::string text = PlayerPrefs::GetString(K(KEY_DATA_LEVEL), "");
  if (!text.empty()) {
    DataLevel read;
    std::string error;
    // Parsing fills a separate object, so a text that fails halfway cannot leave partial values in
    // `fresh`.
    if (!engine::JsonUtility::FromJsonOverwrite(text, read, &error)) {
      KeepBadRecord(KEY_DATA_LEVEL, KEY_DATA_LEVEL_BACKUP, text, error);
    } else if (std::string why = read.Problem(); !why.empty()) {
      KeepBadRecord(KEY_DATA_LEVEL, KEY_DATA_LEVEL_BACKUP, text, why);
    } else {
      fresh = read;
    }
  }
  // The fresh record is only cached. The store keeps its old text until SetDataLevel writes.
  dataLevel = fresh;
  return *dataLevel;
}

DataLevel& PlayerDataManager::DiscardDataLevel(const std::string& why) {
  // Reads the store again instead of serialising `dataLevel`, so the backup holds the text as
  // stored, without changes made to the cached record since.
  KeepBadRecord(KEY_DATA_LEVEL, KEY_DATA_LEVEL_BACKUP, PlayerPrefs::GetString(K(KEY_DATA_LEVEL), ""), why);
  // Assigning into the optional leaves the record at the same address, so references handed out
  // earlier now show the fresh values. Nothing is written to the main key, so a restart before
  // SetDataLevel reads the rejected text again.
  dataLevel = DataLevel{};
  return *dataLevel;
}

void PlayerDataManager::SetDataLevel(const DataLevel& data) {
  DataLevel copy = data;  // `data` may be the cached record itself
  dataLevel = copy;
  PlayerPrefs::SetString(K(KEY_DATA_LEVEL), engine::JsonUtility::ToJson(copy));
  // Other level kinds are stored as current progress but leave the highest level reached
  // untouched.
  if (copy.levelType == LevelType::NormalLevel) SetMaxLevelReached(copy.level);
}

int PlayerDataManager::GetMaxLevelReached() { return PlayerPrefs::GetInt(K(KEY_MAX_LEVEL_REACHED), 1); }

void PlayerDataManager::SetMaxLevelReached(int currentLevel) {
  int stored = GetMaxLevelReached();
  // With 12 stored, a call with 5 writes nothing and a call with 13 stores 13, so replaying an
  // early level cannot lower the record.
  if (currentLevel > stored) PlayerPrefs::SetInt(K(KEY_MAX_LEVEL_REACHED), currentLevel);
}

// Unlike level progress, stats are not cached: each call parses the text again, and changes to the
// returned copy are lost unless passed to SetStats.
Stats PlayerDataManager::GetStats() {
  std::string text = PlayerPrefs::GetString(K(KEY_STATS), "");
  // A blank text holds nothing to keep, so it skips the backup and the warning.
  if (IsBlank(text)) return Stats{};
  Stats read;
  std::string error;
  if (!engine::JsonUtility::FromJsonOverwrite(text, read, &error)) {
    KeepBadRecord(KEY_STATS, KEY_STATS_BACKUP, text, error);
    return Stats{};
  }
  if (std::string why = read.Problem(); !why.empty()) {
    KeepBadRecord(KEY_STATS, KEY_STATS_BACKUP, text, why);
    return Stats{};
  }
  return read;
}

void PlayerDataManager::SetStats(const Stats& stats) {
  PlayerPrefs::SetString(K(KEY_STATS), engine::JsonUtility::ToJson(stats));
}

bool PlayerDataManager::GetUnlockSkin(TypeEquipment type, int id) {
  if (type == TypeEquipment::COIN) return true;
  // Screens showing an item ask every frame: the key is built in a kept buffer.
  static thread_local std::string key;
  // Without this, the new key would be appended to the one from the previous call and the lookup
  // would miss.
  key.clear();
  AppendUnlockSkinKey(key, type, id);
  return PlayerPrefs::GetInt(key, 0) != 0;
}
void PlayerDataManager::SetUnlockSkin(TypeEquipment type, int id) { PlayerPrefs::SetInt(UnlockSkinKey(type, id), 1); }

int PlayerDataManager::GetIdEquipSkin(TypeEquipment type) { return PlayerPrefs::GetInt(EquipSkinKey(type), -1); }

void PlayerDataManager::SetIdEquipSkin(TypeEquipment type, int id) {
  // Stored before the callback runs, so a handler that calls GetIdEquipSkin already gets the new
  // id.
  PlayerPrefs::SetInt(EquipSkinKey(type), id);
  bool refreshes = type == TypeEquipment::HAT || type == TypeEquipment::SKIN || type == TypeEquipment::PET;
  // A SKILL change ends here, so Profile's constructor can equip skill 0 without refreshing the
  // player.
  if (!refreshes || !onEquipChanged) return;
  try {
    onEquipChanged(type, id);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("PlayerDataManager.SetIdEquipSkin: refreshing the player failed: ") + e.what());
  } catch (...) {
    engine::Log::Warning("PlayerDataManager.SetIdEquipSkin: refreshing the player failed");
  }
}

int PlayerDataManager::GetNumberWatchVideoSkin(TypeEquipment type, int id) {
  return PlayerPrefs::GetInt(NumberWatchVideoKey(type, id), 0);
}
// `number` replaces the stored count; a caller counting one more video has to add it to the old
// value first.
void PlayerDataManager::SetNumberWatchVideoSkin(TypeEquipment type, int id, int number) {
  PlayerPrefs::SetInt(NumberWatchVideoKey(type, id), number);
}

int PlayerDataManager::GetGold() { return PlayerPrefs::GetInt(K(KEY_GOLD), 0); }
// Replaces the balance and raises no event; Profile::AddGold is the path that adds and notifies.
void PlayerDataManager::SetGold(int count) { PlayerPrefs::SetInt(K(KEY_GOLD), count); }
int PlayerDataManager::GetKey() { return PlayerPrefs::GetInt(K(KEY_KEY), 0); }
void PlayerDataManager::SetKey(int count) { PlayerPrefs::SetInt(K(KEY_KEY), count); }

int PlayerDataManager::GetCurrentIndexRewardEndGame() { return PlayerPrefs::GetInt(K(KEY_CURRENT_REWARD_END_GAME), 0); }
void PlayerDataManager::SetCurrentIndexRewardEndGame(int index) {
  PlayerPrefs::SetInt(K(KEY_CURRENT_REWARD_END_GAME), index);
}
int PlayerDataManager::GetProcessReceiveRewardEndGame() {
  return PlayerPrefs::GetInt(K(KEY_PROCESS_RECEIVE_END_GAME), 0);
}
void PlayerDataManager::SetProcessReceiveRewardEndGame(int number) {
  PlayerPrefs::SetInt(K(KEY_PROCESS_RECEIVE_END_GAME), number);
}

// The default is not written back. While the key is missing, a changed table value takes effect;
// once a number is stored, even 0, it wins.
int PlayerDataManager::GetNumberWatchDailyVideo() const {
  return PlayerPrefs::GetInt(K(KEY_NUMBER_WATCH_DAILY_VIDEO), numberSpinDaily);
}
void PlayerDataManager::SetNumberWatchDailyVideo(int number) {
  PlayerPrefs::SetInt(K(KEY_NUMBER_WATCH_DAILY_VIDEO), number);
}
// A player with no stored value starts with a free spin.
bool PlayerDataManager::GetFreeSpin() { return PlayerPrefs::GetInt(K(KEY_FREE_SPIN), 1) > 0; }
void PlayerDataManager::SetFreeSpin(bool isFree) { PlayerPrefs::SetInt(K(KEY_FREE_SPIN), isFree ? 1 : 0); }
int PlayerDataManager::GetNumberWatchVideoSpin() { return PlayerPrefs::GetInt(K(KEY_NUMBER_WATCH_VIDEO_SPIN), 0); }
void PlayerDataManager::SetNumberWatchVideoSpin(int count) {
  PlayerPrefs::SetInt(K(KEY_NUMBER_WATCH_VIDEO_SPIN), count);
}
std::string PlayerDataManager::GetTimeLoginSpinFreeWheel() {
  return PlayerPrefs::GetString(K(KEY_TIME_SPIN_FREE_WHEEL), "");
}
void PlayerDataManager::SetTimeLoginSpinFreeWheel(const std::string& time) {
  PlayerPrefs::SetString(K(KEY_TIME_SPIN_FREE_WHEEL), time);
}
std::string PlayerDataManager::GetTimeLoginSpinVideo() { return PlayerPrefs::GetString(K(KEY_TIME_LOGIN_SPIN_VIDEO), ""); }
void PlayerDataManager::SetTimeLoginSpinVideo(const std::string& time) {
  PlayerPrefs::SetString(K(KEY_TIME_LOGIN_SPIN_VIDEO), time);
}

// Sound and music start switched on. Only exactly 1 reads as on, while GetFreeSpin accepts any
// positive number.
bool PlayerDataManager::GetSoundSetting() { return PlayerPrefs::GetInt(K(KEY_SOUND_SETTING), 1) == 1; }
void PlayerDataManager::SetSoundSetting(bool isOn) { PlayerPrefs::SetInt(K(KEY_SOUND_SETTING), isOn ? 1 : 0); }
bool PlayerDataManager::GetMusicSetting() { return PlayerPrefs::GetInt(K(KEY_MUSIC_SETTING), 1) == 1; }
void PlayerDataManager::SetMusicSetting(bool isOn) { PlayerPrefs::SetInt(K(KEY_MUSIC_SETTING), isOn ? 1 : 0); }
int PlayerDataManager::GetNumberPlay() { return PlayerPrefs::GetInt(K(KEY_NUMBER_PLAY), 0); }
void PlayerDataManager::SetNumberPlay(int num) { PlayerPrefs::SetInt(K(KEY_NUMBER_PLAY), num); }
bool PlayerDataManager::GetBonus(const std::string& bonusId) {
  return PlayerPrefs::GetInt(K(KEY_BONUS_PREFIX) + bonusId, 0) == 1;
}
void PlayerDataManager::SetBonus(const std::string& bonusId) { PlayerPrefs::SetInt(K(KEY_BONUS_PREFIX) + bonusId, 1); }

void PlayerDataManager::SetLastLevelRoles(const std::vector<Role>& roles) {
  std::string text;
  for (size_t i = 0; i < roles.size(); ++i) {
    if (i > 0) text += ',';
    // Roles numbered 0, 2 and 1 are stored as "0,2,1"; an empty list stores an empty text.
    text += std::to_string(static_cast<int>(roles[i]));
  }
  PlayerPrefs::SetString(K(KEY_LAST_LEVEL_ROLES), text);
}
std::vector<Role> PlayerDataManager::GetLastLevelRoles() { return {}; }

int PlayerDataManager::GetIdSkinOtherPlayer(int skinTextureCount) {
  // With no textures the refill below would add nothing, and the draw would index an empty list.
  if (skinTextureCount < 1) {
    engine::Log::Error("PlayerDataManager.GetIdSkinOtherPlayer: there are no skin textures");
    return -1;
  }
  // Entries from a longer catalogue would name textures that do not exist.
  std::erase_if(listIdSkin, [&](int id) { return id < 0 || id >= skinTextureCount; });
  // Tested after the filter, because the filter can empty the bag too: with a count of 3, a bag of
  // 5 and 7 loses both and is refilled with 0, 1 and 2.
  if (listIdSkin.empty()) {
    for (int i = 0; i < skinTextureCount; ++i) listIdSkin.push_back(i);
  }
  // `pos` is used directly as an index, so this relies on the upper bound being exclusive: three
  // ids give 0, 1 or 2.
  int pos = engine::Random::Range(0, static_cast<int>(listIdSkin.size()));
  int id = listIdSkin[static_cast<size_t>(pos)];
  listIdSkin.erase(listIdSkin.begin() + pos);
  return id;
}

void PlayerDataManager::ClearListIdSkin() { listIdSkin.clear(); }

const std::vector<std::string>& PlayerDataManager::NameList() {
  static const std::vector<std::string> names{
      "Shadow",  "Pixel",  "Nova",    "Biscuit", "Ziggy",  "Maple", "Rocket", "Luna",   "Pebble", "Comet",
      "Sprout",  "Blaze",  "Noodle",  "Echo",    "Waffle", "Dash",  "Juniper", "Moxie", "Tango",  "Whisper",
      "Pumpkin", "Orbit",  "Bramble", "Sky",     "Toffee", "Jinx",  "Marble", "Quill",  "Rusty",  "Sable",
  };
  return names;
}

std::string PlayerDataManager::GetName() {
  // The bag is a copy, so erasing drawn names leaves the built-in list whole. After thirty draws
  // it is refilled, and a name may then come up again.
  if (listNamePlayer.empty()) listNamePlayer = NameList();
  int pos = engine::Random::Range(0, static_cast<int>(listNamePlayer.size()));
  // The move leaves an unspecified string in the slot, so the erase must follow or a later draw
  // could return it.
  std::string name = std::move(listNamePlayer[static_cast<size_t>(pos)]);
  listNamePlayer.erase(listNamePlayer.begin() + pos);
  return name;
}

}  // namespace game
