#pragma once
// Icons of everything that can be owned or won. No art ships with the game, so an icon is the
// text of a glyph in the UI's icon font (drawn by the same text renderer as any label).
#include <string>
#include <vector>

#include "game/game/game_types.h"

namespace game {

class DataTexture {
 public:
  std::vector<std::string> ListIconHats;    ///< by hat id
  std::vector<std::string> ListIconSkins;   ///< by skin id
  std::vector<std::string> ListIconPets;    ///< by pet id
  std::vector<std::string> ListIconSkills;  ///< by skill id
  std::string IconCoin;
  std::string IconCoinLuckyWheel;
  std::vector<std::string> ListSprBgItemShops;  ///< shop item backgrounds (colours, "#rrggbb")
  std::vector<std::string> ListIconSprKey;      ///< [0] active key, [1] inactive key

  /// The icon, or nullptr when `id` is outside the list.
  const std::string* GetIconHat(int id) const { return At(ListIconHats, id); }
  const std::string* GetIconSkin(int id) const { return At(ListIconSkins, id); }
  const std::string* GetIconPet(int id) const { return At(ListIconPets, id); }
  /// As above; id -1 (no skill) reads as skill 0.
  const std::string* GetIconSkill(int id) const { return At(ListIconSkills, id == -1 ? 0 : id); }
  /// nullptr when the list lacks the element.
  const std::string* GetIconKey(bool isActive) const { return At(ListIconSprKey, isActive ? 0 : 1); }
  /// The icon of any item; a COIN item shows the coin icon. nullptr for an item the catalogue lacks.
  const std::string* GetIcon(TypeEquipment type, int id) const;
  /// Whether the catalogue has the item (COIN always).
  bool Has(TypeEquipment type, int id) const { return GetIcon(type, id) != nullptr; }

  template <class V>
  void Fields(V& v) {
    v("ListIconHats", ListIconHats);
    v("ListIconSkins", ListIconSkins);
    v("ListIconPets", ListIconPets);
    v("ListIconSkills", ListIconSkills);
    v("IconCoin", IconCoin);
    v("IconCoinLuckyWheel", IconCoinLuckyWheel);
    v("ListSprBgItemShops", ListSprBgItemShops);
    v("ListIconSprKey", ListIconSprKey);
  }

 private:
  static const std::string* At(const std::vector<std::string>& list, int id) {
    if (id < 0 || static_cast<size_t>(id) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(id)];
  }
};

}  // namespace game
