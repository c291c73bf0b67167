#pragma once
// One content tab of the shop (hats, skins, pets or skills): its item widgets on pages of a
// paged scroll view, and the page dots it keeps in step.
#include <memory>
#include <vector>

#include "engine/ui/scroll_view.h"
#include "game/player_data/data_shop.h"
#include "game/ui/item_skin_shop.h"

namespace game {

class ShopCharacter;

class TabEquipmentCharacter {
 public:
  static constexpr int ITEMS_PER_PAGE = 4;

  virtual ~TabEquipmentCharacter() = default;
  /// Binds the tab to its widgets: contentT (the tab), viewT, pagesT and the prev/next buttons,
  /// and makes one item of `Item` kind per item widget PREFIXi found in the layout.
  template <class Item>
  void Bind(engine::Canvas& canvas, const std::string& tabName, const std::string& prefix, ShopCharacter* shop) {
    BindWidgets(canvas, tabName, shop);
    for (int i = 0; canvas.Find(prefix + std::to_string(i)); ++i) {
      auto item = std::make_unique<Item>();
      item->Bind(canvas, prefix + std::to_string(i), shop);
      listItems.push_back(std::move(item));
    }
  }

  /// Fills the items from `listData` (entry i on item i); `isRestPosTab` returns to page 0.
  /// Entries past the layout's items are an authoring error, logged once per call and left out.
  virtual void Init(const std::vector<DataShop>& listData, bool isRestPosTab);
  void Reset();
  void ChangeTab(int index);
  void SetActive(bool active);
  bool IsActive() const;
  void Update(float dt);
  /// Pages the entries fill (at least 1).
  int PageCount() const { return maxIndex; }

  std::vector<std::unique_ptr<ItemSkinShop>> listItems;
  engine::Widget* rectTransParent = nullptr;  ///< the scrolled content
  engine::PagedScrollView scrollViewController;
  int currentIndex = 0;
  int maxIndex = 1;
  engine::Widget* root = nullptr;

 private:
  void BindWidgets(engine::Canvas& canvas, const std::string& tabName, ShopCharacter* shop);
  ShopCharacter* shop_ = nullptr;
  engine::Widget* btnPrev_ = nullptr;
  engine::Widget* btnNext_ = nullptr;
  int entries_ = 0;
  std::vector<engine::Subscription> subs_;
};

}  // namespace game
