#pragma once
// A piece whose texture changes: one generated texture per level, set on its renderer through
// a property block so the shared material stays untouched.
#include <memory>
#include <vector>

#include "game/house/item_room.h"
#include "game/house/texture_spec.h"

namespace engine {
class MeshRenderer;
class Texture2D;
}  // namespace engine

namespace game {

class ItemTexture : public ItemRoom {
 public:
  void Awake() override;
  int GetMaxLevel() const override { return static_cast<int>(textureList.size()) - 1; }
  void SetLevel(int level) override;
  /// The texture shown now (null before the first level is set).
  engine::Texture2D* CurrentTexture() const;

  std::vector<TextureSpec> textureList;
  engine::MeshRenderer* meshRenderer = nullptr;  ///< its own object's renderer when not named
  int level = 0;

  template <class V>
  void Fields(V& v) {
    v("textureList", textureList);
    v("renderer", meshRenderer);
    v("level", level);
  }

 private:
  void MakeTextures();
  std::vector<std::shared_ptr<engine::Texture2D>> textures_;
};

}  // namespace game
