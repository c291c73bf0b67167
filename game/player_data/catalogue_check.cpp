/*
 * Removes unusable records from the shop, wheel, end-game reward and notification tables, and
 * holds a few lookups on those tables. Check passes each list through Filter with a rule that
 * returns a problem text, or an empty one for a good record; ItemProblem is the rule shared by
 * everything that names an item. Lists are changed in place and later records move up, so indices
 * or pointers into them taken before Check don't hold afterwards.
 */
#include "game/player_data/catalogue_check.h"

#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/player_data/data_lucky_wheel.h"
#include "game/player_data/data_notification.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/data_texture.h"

namespace game {

namespace {

// The value comes from content and may be any integer. The test relies on the enumerators running
// unbroken from 0 to COIN, so a type added after COIN would be refused.
bool KnownEquipment(TypeEquipment t) {
  int v = static_cast<int>(t);
  return v >= 0 && v <= static_cast<int>(TypeEquipment::COIN);
}

const char* EquipmentName(TypeEquipment t) {
  switch (t) {
    case TypeEquipment::HAT: return "HAT";
    case TypeEquipment::SKIN: return "SKIN";
    case TypeEquipment::PET: return "PET";
    case TypeEquipment::SKILL: return "SKILL";
    case TypeEquipment::COIN: return "COIN";
  }
  return "?";
}

// Keeps the records `why` finds nothing wrong with; logs the rest.
template <class R, class F>
int Filter(std::vector<R>& list, const std::string& where, F why) {
  std::vector<R> kept;
  kept.reserve(list.size());
  int dropped = 0;
  // Records are visited once each, in list order, which the duplicate test for notifications
  // depends on.
  for (size_t i = 0; i < list.size(); ++i) {
    std::string problem = why(list[i]);
    if (problem.empty()) {
      kept.push_back(list[i]);
    } else {
      // The index is the place in the list as loaded: if record 1 of three is bad the log says
      // [1], though record 2 then takes that place.
      engine::Log::Error("content: " + where + "[" + std::to_string(i) + "]: " + problem + "; the record is skipped");
      ++dropped;
    }
  }
  list = std::move(kept);
  return dropped;
}

// The type is tested first because the name and the catalogue lookup need a known one. Coins have
// no id to check and pass early. Without `icons` only the lookup is skipped; a bad type or a
// negative id is still refused.
std::string ItemProblem(const DataTexture* icons, TypeEquipment type, int id) {
  if (!KnownEquipment(type)) return "unknown item type " + std::to_string(static_cast<int>(type));
  if (type == TypeEquipment::COIN) return {};
  if (id < 0) return std::string("negative ") + EquipmentName(type) + " id " + std::to_string(id);
  if (icons && !icons->Has(type, id))
    return std::string("the catalogue has no ") + EquipmentName(type) + " " + std::to_string(id);
  return {};
}

std::string RewardProblem(const DataTexture* icons, const RewardEndGame& r) {
  // Only the first problem found is reported, so a record with several faults shows one at a time.
  std::string p = ItemProblem(icons, r.Type, r.Id);
  if (!p.empty()) return p;
  if (r.NumberWin < 0) return "NumberWin is negative";
  if (r.NumberCoinReplace < 0) return "NumberCoinReplace is negative";
  return {};
}

}  // namespace

// Null for COIN and for values outside the enum, as neither has a shop list.
std::vector<DataShop>* DataShopSkin::ListOf(TypeEquipment type) {
  switch (type) {
    case TypeEquipment::HAT: return &listDataShopHats;
    case TypeEquipment::SKIN: return &listDataShopSkins;
    case TypeEquipment::PET: return &listDataShopPets;
    case TypeEquipment::SKILL: return &listDataShopSkills;
    case TypeEquipment::COIN: break;
  }
  return nullptr;
}

// The coin icon ignores `id`. A value outside the enum gives null.
const std::string* DataTexture::GetIcon(TypeEquipment type, int id) const {
  switch (type) {
    case TypeEquipment::HAT: return GetIconHat(id);
    case TypeEquipment::SKIN: return GetIconSkin(id);
    case TypeEquipment::PET: return GetIconPet(id);
    case TypeEquipment::SKILL: return GetIconSkill(id);
    case TypeEquipment::COIN: return &IconCoin;
  }
  return nullptr;
}

// Returns a position in the list, not an item id, and -1 when the list is empty, so test it before
// indexing.
int DataLuckyWheel::GetIdLuckyWheel() const {
  if (ListDataRewrds.empty()) return -1;
  return engine::Random::Range(0, static_cast<int>(ListDataRewrds.size()));
}

int CatalogueCheck::Check(const DataTexture* icons, DataShopSkin* shop, DataLuckyWheel* wheel,
                          DataRewardEndGame* rewards, DataNotification* notification) {
  int dropped = 0;
  if (shop) {
    // COIN is left out because ListOf has no list for it and the result is dereferenced untested.
    for (TypeEquipment t : {TypeEquipment::HAT, TypeEquipment::SKIN, TypeEquipment::PET, TypeEquipment::SKILL}) {
      dropped += Filter(*shop->ListOf(t), std::string("DataShopSkin.") + EquipmentName(t), [&](const DataShop& s) {
        std::string p = ItemProblem(icons, t, s.idSkin);
        if (!p.empty()) return p;
        // Compared as a number so that a value matching no enumerator can be caught and printed.
        int u = static_cast<int>(s.typeUnlock);
        if (u != NONE && u != SPIN && u != COIN && u != VIDEO) return "unknown typeUnlock " + std::to_string(u);
        if (s.numberVideoUnlock < 0 || s.numberCoinUnlock < 0 || s.levelUnlock < 0)
          return std::string("a negative unlock term");
        return std::string();
      });
    }
  }
  if (wheel) {
    // A setting of the whole table rather than a record: it is corrected in place and not counted
    // as dropped.
    if (wheel->NumberSpinDaily < 0) {
      engine::Log::Error("content: DataLuckyWheel.NumberSpinDaily is negative; 0 is used");
      wheel->NumberSpinDaily = 0;
    }
    dropped += Filter(wheel->ListDataRewrds, "DataLuckyWheel.ListDataRewrds", [&](const DataRewardLuckyWheel& r) {
      // The lambda's return type is deduced, so every return has to be a std::string and not a
      // bare literal.
      if (r.Amount < 0 || r.NumberCoinReplace < 0) return std::string("a negative coin amount");
      // Prizes have their own enum, mapped here to the equipment types. GOLD names no item, so its
      // IdType isn't looked at.
      switch (r.Type) {
        case TypeGift::GOLD: return std::string();
        case TypeGift::HAT: return ItemProblem(icons, TypeEquipment::HAT, r.IdType);
        case TypeGift::SKIN: return ItemProblem(icons, TypeEquipment::SKIN, r.IdType);
        case TypeGift::PET: return ItemProblem(icons, TypeEquipment::PET, r.IdType);
      }
      return "unknown prize type " + std::to_string(static_cast<int>(r.Type));
    });
    dropped += Filter(wheel->ListDataReceiveFrees, "DataLuckyWheel.ListDataReceiveFrees",
                      [&](const RewardEndGame& r) { return RewardProblem(icons, r); });
  }
  if (rewards) {
    dropped += Filter(rewards->Datas, "DataRewardEndGame.Datas", [&](const RewardEndGame& r) { return RewardProblem(icons, r); });
  }
  if (notification) {
    std::set<TypeNoti> seen;
    dropped += Filter(notification->entries, "DataNotification.DictDataNoti", [&](const DataNoti& n) {
      int t = static_cast<int>(n.Type);
      if (t < 0 || t > static_cast<int>(TypeNoti::Open_App)) return "unknown notification kind " + std::to_string(t);
      // The first record of a kind wins: kinds 1, 2, 1 lose the third record.
      if (!seen.insert(n.Type).second) return "notification kind " + std::to_string(t) + " is listed twice";
      if (n.ListTitles.empty() || n.ListContents.empty()) return std::string("no title or no content text");
      return std::string();
    });
    // emplace leaves an existing key alone, so without the clear an entry from before the
    // filtering would survive.
    notification->DictDataNoti.clear();
    for (const DataNoti& n : notification->entries) notification->DictDataNoti.emplace(n.Type, n);
  }
  return dropped;
}

}  // namespace game
