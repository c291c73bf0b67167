#pragma once
// The character shop: four tabs of items (hats, skins, pets, skills) to preview, unlock by
// coins, videos or the lucky wheel, equip and remove, beside a 3D preview of the character.
#include <array>
#include <memory>

#include "game/ui/element_tab_bottom.h"
#include "game/ui/shop_preview.h"
#include "game/ui/tab_equipment_character.h"
#include "game/ui/tab_top_shop_character.h"
#include "game/ui/ui_canvas.h"

namespace game {

class DataShopSkin;
class DataTexture;

class ShopCharacter : public UICanvas {
 public:
  static constexpr int TAB_COUNT = 4;
  static constexpr int DOT_COUNT = 4;

  ShopCharacter();
  ~ShopCharacter() override;
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  /// Closes the shop (re-dressing the level's player) and puts the preview's weapon away.
  void OnBackPressed();

  void Init();
  void ActiveContentTab(int idTab);
  void SetupTabBottom(int currentTab, int countTab);
  void ReloadLayoutShopHat();
  void ReloadLayoutShopSkin();
  void ReloadLayoutShopPet();
  void ReloadLayoutShopSkill();
  void ChangePet(int id);
  void InitPet();
  /// Shows the not-enough-coins notice over `trans` (an item's widget).
  void ActiveNotiNotEnoughtGold(engine::Widget* trans);
  void DisableNotiNotEnoughtGold();
  /// Asks the controller for the lucky wheel (the SPIN button, after closing the shop).
  void OpenLuckyWheel();
  /// The layout is written for a landscape screen (preview left, items right); a portrait
  /// one stacks them, the preview above the items.
  void FitToScreen(int screenWidth, int screenHeight);
  /// The line under the preview naming what it wears (a skin's name), or nothing.
  void SetPreviewName(const std::string& name);

  /// The preview's dressing, or none when the content has no preview figure.
  SkinChanger* PreviewSkinChanger() const { return preview.Changer(); }
  int ActiveTab() const { return activeTab_; }

  std::array<std::unique_ptr<TabEquipmentCharacter>, TAB_COUNT> listContents;
  std::array<TabTopShopCharacter, TAB_COUNT> listTabsTop;
  DataShopSkin* dataShopSkin = nullptr;  ///< the catalogue (the player data's, else content "shop")
  DataTexture* dataTexture = nullptr;    ///< item icons (the player data's, else content "icons")
  ShopPreview preview;
  std::array<ElementTabBottom, DOT_COUNT> listObjTabBottom;
  engine::Widget* objNotEnoughtGold = nullptr;
  engine::Widget* previewArea = nullptr;
  engine::Widget* btnBack = nullptr;
  engine::Widget* txtPreviewName = nullptr;

 private:
  const std::vector<DataShop>& ListOf(int tab) const;
  void FindCatalogue();
  int activeTab_ = 0;
  float notiLeft_ = 0;
  struct Placed {
    engine::Widget* widget = nullptr;
    engine::RectTransform landscape;
  };
  std::vector<Placed> placed_;  ///< the widgets a portrait screen moves, as the layout has them
  int fitted_ = -1;             ///< 1 portrait, 0 landscape, -1 not yet
};

}  // namespace game
