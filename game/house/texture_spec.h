#pragma once
// A generated texture described in content: the room's looks are made, not loaded.
#include <memory>
#include <string>

#include "engine/math/math.h"

namespace engine {
class Texture2D;
}

namespace game {

struct TextureSpec {
  std::string kind = "solid";  ///< solid, checker, stripes, noise or gradient
  engine::Color a = engine::Color::white();
  engine::Color b = engine::Color::black();
  int cells = 8;  ///< checker cells or stripes across [Limit: >= 1]
  int size = 64;  ///< texels a side [Limit: 4..512]

  /// The texture; an unknown kind logs a warning and gives the solid colour `a`.
  std::shared_ptr<engine::Texture2D> Make(const std::string& where) const;

  template <class V>
  void Fields(V& v) {
    v("kind", kind);
    v("a", a);
    v("b", b);
    v("cells", cells);
    v("size", size);
  }
};

}  // namespace game
