#pragma once
// A tab button along the top of the shop; it opens content tab `type`.
#include "engine/ui/widget.h"

namespace game {

class ShopCharacter;

class TabTopShopCharacter {
 public:
  static constexpr engine::Color ON{0.23f, 0.44f, 0.85f, 1};
  static constexpr engine::Color OFF{0.23f, 0.27f, 0.4f, 1};
  int type = 0;
  engine::Widget* btnTab = nullptr;
  engine::Widget* imgButton = nullptr;  ///< the button's face, lit while its tab is open
  ShopCharacter* shopController = nullptr;
  void SetSelected(bool selected) {
    if (imgButton) imgButton->color = selected ? ON : OFF;
  }
};

}  // namespace game
