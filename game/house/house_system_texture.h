#pragma once
// The room screen's pictures: per piece, one icon per look, and the two button backgrounds.
// Icons are glyphs of the icon font in a colour, as every icon of the screens is.
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace game {

struct HouseSprite {
  std::string glyph;                       ///< icon-font text
  engine::Color color = engine::Color::white();

  template <class V>
  void Fields(V& v) {
    v("glyph", glyph);
    v("color", color);
  }
};

struct HouseSpriteList {
  std::vector<HouseSprite> sprites;  ///< one per look, level 0 first

  template <class V>
  void Fields(V& v) {
    v("sprites", sprites);
  }
};

class HouseSystemTexture {
 public:
  std::vector<HouseSpriteList> itemTextures;  ///< by item id
  std::vector<engine::Color> UIBackground;    ///< 0 the coin offer, 1 the video offer

  template <class V>
  void Fields(V& v) {
    v("itemTextures", itemTextures);
    v("UIBackground", UIBackground);
  }
};

}  // namespace game
