#pragma once
// A skill in the shop. Removing it equips skill 0, never nothing: a character always has a skill.
// Its videos share the pets' placement, as the ad setup has no placement of their own.
#include "game/ui/item_skin_shop.h"

namespace game {

class ItemSkill : public ItemSkinShop {
 public:
  void OnClickBtnView() override;
  TypeEquipment Type() const override { return TypeEquipment::SKILL; }

 protected:
  const std::string* IconOf(int id) const override;
  std::string Placement() const override { return "video_shop_pet"; }
  std::string CoinReason() const override { return "shop_skill"; }
  void Remove() override;
  void Use() override;
  std::string VideoText(int watched, int needed) const override { return std::to_string(watched) + "/" + std::to_string(needed); }
};

}  // namespace game
