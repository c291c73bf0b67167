#pragma once
// A pet in the shop: its preview stands beside the character.
#include "game/ui/item_skin_shop.h"

namespace game {

class ItemPet : public ItemSkinShop {
 public:
  void OnClickBtnView() override;
  TypeEquipment Type() const override { return TypeEquipment::PET; }

 protected:
  const std::string* IconOf(int id) const override;
  std::string Placement() const override { return "video_shop_pet"; }
  std::string CoinReason() const override { return "shop_pet"; }
  void Remove() override;
  void Use() override;
};

}  // namespace game
