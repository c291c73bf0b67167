/*
 * Shows the look of a level for three kinds of room piece and generates the textures that one of
 * them uses. ItemEquip switches its own object, ItemMesh activates one object of its list, and
 * ItemTexture puts one of its generated textures on a renderer. The two kinds with a list refuse a
 * level outside it before changing anything, so their level and shownLevel_ keep the last accepted
 * value.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "engine/render/texture.h"
#include "game/house/item_equip.h"
#include "game/house/item_mesh.h"
#include "game/house/item_texture.h"
#include "game/house/texture_spec.h"

namespace game {

void ItemEquip::SetLevel(int level) {
  shownLevel_ = level;
  gameObject()->SetActive(level != 0);
}

void ItemMesh::SetLevel(int newLevel) {
  if (newLevel < 0 || newLevel >= static_cast<int>(meshesList.size())) {
    engine::Log::Warning("Upgrade level invalid: " + name() + " has no look " + std::to_string(newLevel));
    return;
  }
  level = newLevel;
  shownLevel_ = newLevel;
  for (size_t i = 0; i < meshesList.size(); ++i)
    if (meshesList[i]) meshesList[i]->SetActive(static_cast<int>(i) == level);
}

void ItemTexture::Awake() { MakeTextures(); }

void ItemTexture::MakeTextures() {
  // Awake and SetLevel both come here, since a level may be set before this object wakes. Equal
  // counts mean the textures are already made.
  if (textures_.size() == textureList.size()) return;
  textures_.clear();
  for (size_t i = 0; i < textureList.size(); ++i)
    textures_.push_back(textureList[i].Make(name() + ".textureList[" + std::to_string(i) + "]"));
}

void ItemTexture::SetLevel(int newLevel) {
  MakeTextures();
  if (newLevel < 0 || newLevel >= static_cast<int>(textures_.size())) {
    engine::Log::Warning("Upgrade level invalid: " + name() + " has no texture " + std::to_string(newLevel));
    return;
  }
  level = newLevel;
  shownLevel_ = newLevel;
  engine::MeshRenderer* r = meshRenderer ? meshRenderer : GetComponent<engine::MeshRenderer>();
  if (!r) {
    engine::Log::Warning(name() + ": a texture piece without a renderer shows nothing");
    return;
  }
  // The renderer's present block is read first, so that other properties set on it survive the
  // change of _BaseMap.
  engine::MaterialPropertyBlock block;
  r->GetPropertyBlock(block);
  block.SetTexture("_BaseMap", textures_[static_cast<size_t>(level)]);
  r->SetPropertyBlock(block);
}

engine::Texture2D* ItemTexture::CurrentTexture() const {
  engine::MeshRenderer* r = meshRenderer ? meshRenderer : GetComponent<engine::MeshRenderer>();
  if (!r) return nullptr;
  auto* t = r->propertyBlock().properties().FindTexture("_BaseMap");
  return t ? t->get() : nullptr;
}

std::shared_ptr<engine::Texture2D> TextureSpec::Make(const std::string& where) const {
  using engine::Texture2D;
  // Content may hold any number: a size of 0 becomes 4, which keeps the division by n below valid,
  // and 1000 becomes 512.
  const int n = std::clamp(size, 4, 512);
  const int c = std::max(cells, 1);
  if (kind == "solid") return Texture2D::Solid(a, n);
  if (kind == "checker") return Texture2D::Checker(a, b, c, n);
  if (kind == "noise") return Texture2D::Noise(a, b, n, static_cast<float>(c));
  if (kind == "gradient") return Texture2D::Gradient(a, b, 4, n);
  if (kind == "stripes") {
    // Vertical stripes with a soft edge, as wallpaper is printed.
    auto t = std::make_shared<Texture2D>(n, n);
    for (int x = 0; x < n; ++x) {
      // Counts periods across the width: with n = 64 and c = 8 each texel adds 0.125, so a stripe
      // of each colour fits in 8 texels.
      float phase = static_cast<float>(x) * static_cast<float>(c) / static_cast<float>(n);
      float w = 0.5f + 0.5f * std::cos(phase * 6.2831853f);
      // Steepens the cosine into bands: a wave value up to 0.35 gives pure `a`, one from about
      // 0.68 gives pure `b`, and the blend lies between. At x = 0 the wave is 1, so the pattern
      // starts in `b`.
      w = std::clamp((w - 0.35f) * 3.0f, 0.0f, 1.0f);
      engine::Color col{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w, 1};
      for (int y = 0; y < n; ++y) t->SetPixel(x, y, col);
    }
    t->Apply();
    return t;
  }
  engine::Log::Warning("content: " + where + ": unknown texture kind '" + kind + "', drawn as a solid colour");
  return Texture2D::Solid(a, n);
}

}  // namespace game
