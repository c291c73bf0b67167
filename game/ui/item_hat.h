#pragma once
// A hat in the shop: removing it leaves the preview wearing it until the shop opens again.
#include "game/ui/item_skin_shop.h"

namespace game {

class ItemHat : public ItemSkinShop {
 public:
  void OnClickBtnView() override;
  TypeEquipment Type() const override { return TypeEquipment::HAT; }

 protected:
  const std::string* IconOf(int id) const override;
  std::string Placement() const override { return "video_shop_hat"; }
  std::string CoinReason() const override { return "shop_skin_hat"; }
  void Remove() override;
  void Use() override;
};

}  // namespace game
