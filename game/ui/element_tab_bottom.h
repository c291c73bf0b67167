#pragma once
// A page dot under a shop tab: the selected page's dot is bright, the others dim.
#include "engine/ui/widget.h"

namespace game {

class ElementTabBottom {
 public:
  static constexpr engine::Color SELECTED{1, 1, 1, 1};
  static constexpr engine::Color UNSELECTED{1, 1, 1, 0.35f};

  explicit ElementTabBottom(engine::Widget* icon = nullptr) : imgIcon(icon) {}
  void SetSelected(bool selected) {
    if (imgIcon) imgIcon->color = selected ? SELECTED : UNSELECTED;
  }
  engine::Widget* imgIcon = nullptr;
};

}  // namespace game
