#pragma once
// A skin in the shop: removing it puts the preview back in skin 0.
#include "game/ui/item_skin_shop.h"

namespace game {

class ItemSkin : public ItemSkinShop {
 public:
  void OnClickBtnView() override;
  TypeEquipment Type() const override { return TypeEquipment::SKIN; }

 protected:
  const std::string* IconOf(int id) const override;
  std::string Placement() const override { return "video_shop_skin"; }
  std::string CoinReason() const override { return "shop_skin"; }
  void Remove() override;
  void Use() override;
};

}  // namespace game
