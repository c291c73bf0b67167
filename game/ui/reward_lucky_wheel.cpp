/*
 * Chooses the face of one wheel slot, an icon with an optional number, and writes it to the
 * widgets stored by Bind, which must therefore run first. Ownership is read only during Init, so a
 * slot whose item is unlocked later keeps its old face until Init runs again.
 */
#include "game/ui/reward_lucky_wheel.h"

#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"

namespace game {

void RewardLuckyWheel::Bind(engine::Widget& slot, engine::Widget& icon, engine::Widget& number) {
  root = &slot;
  iconReward = &icon;
  txtNumberCoin = &number;
}

void RewardLuckyWheel::Init(const DataRewardLuckyWheel& data, const DataTexture* icons) {
  auto iconOr = [](const std::string* s) { return s ? *s : std::string(); };
  std::string coin = icons ? icons->IconCoin : "", wheelCoin = icons ? icons->IconCoinLuckyWheel : "";
  std::string icon, number;
  switch (data.Type) {
    case TypeGift::GOLD:
      icon = wheelCoin;
      number = std::to_string(data.Amount);
      break;
    case TypeGift::HAT:
    case TypeGift::SKIN:
    case TypeGift::PET: {
      TypeEquipment type = data.Type == TypeGift::HAT    ? TypeEquipment::HAT
                           : data.Type == TypeGift::SKIN ? TypeEquipment::SKIN
                                                         : TypeEquipment::PET;
      if (PlayerDataManager::GetUnlockSkin(type, data.IdType)) {
        icon = data.Type == TypeGift::HAT ? wheelCoin : coin;
        number = std::to_string(data.NumberCoinReplace);
      } else {
        // The number is left empty here, which hides the text below.
        icon = icons ? iconOr(icons->GetIcon(type, data.IdType)) : "";
      }
      break;
    }
  }
  iconReward->text = icon;
  txtNumberCoin->text = number;
  // Visibility follows the string, not the value: an amount of 0 gives "0" and still shows.
  txtNumberCoin->SetActive(!number.empty());
}

}  // namespace game
