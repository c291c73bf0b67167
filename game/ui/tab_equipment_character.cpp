/*
 * Fills one shop tab with catalogue entries and keeps its pages and the shop's dots in step.
 * Widgets are bound first; Init then sets the page count and the items, and Reset shows the first
 * page. Page changes come back from the scroll view through ChangeTab.
 */
#include "game/ui/tab_equipment_character.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/ui/shop_character.h"

namespace game {

void TabEquipmentCharacter::BindWidgets(engine::Canvas& canvas, const std::string& tabName, ShopCharacter* shop) {
  shop_ = shop;
  root = &canvas.Require("content" + tabName, engine::WidgetKind::Group);
  engine::Widget& view = canvas.Require("view" + tabName, engine::WidgetKind::DragArea);
  rectTransParent = &canvas.Require("pages" + tabName, engine::WidgetKind::Group);
  scrollViewController.Bind(view, *rectTransParent);
  // The arrows only ask the scroll view to move; the dots follow from this event, whatever changed
  // the page.
  subs_.push_back(scrollViewController.pageChanged.Subscribe([this](int page) { ChangeTab(page); }));
  engine::Widget& prev = canvas.Require("btnPrev" + tabName, engine::WidgetKind::Button);
  engine::Widget& next = canvas.Require("btnNext" + tabName, engine::WidgetKind::Button);
  btnPrev_ = &prev;
  btnNext_ = &next;
  subs_.push_back(prev.onClick.Subscribe([this] { scrollViewController.Previous(); }));
  subs_.push_back(next.onClick.Subscribe([this] { scrollViewController.Next(); }));
}

void TabEquipmentCharacter::Init(const std::vector<DataShop>& listData, bool isRestPosTab) {
  // The shorter of the two lists decides, so neither is read past its end.
  size_t n = std::min(listData.size(), listItems.size());
  if (listData.size() > listItems.size())
    engine::Log::Error("ShopCharacter: the catalogue has " + std::to_string(listData.size()) + " entries for a tab of " +
                       std::to_string(listItems.size()) + " items; the rest are not shown");
  entries_ = static_cast<int>(n);
  // Rounds up to whole pages: 9 entries give (9 + 3) / 4 = 3. An empty list still counts as one
  // page.
  maxIndex = std::max(1, (entries_ + ITEMS_PER_PAGE - 1) / ITEMS_PER_PAGE);
  scrollViewController.SetPageCount(maxIndex);
  // Arrows on a tab of one page would lead nowhere.
  if (btnPrev_) btnPrev_->SetActive(maxIndex > 1);
  if (btnNext_) btnNext_->SetActive(maxIndex > 1);
  if (isRestPosTab) {
    scrollViewController.ResetPosition();
    currentIndex = 0;
  }
  for (size_t i = 0; i < listItems.size(); ++i) {
    if (!listItems[i]->root) continue;
    // Widgets beyond the entries are hidden, which also clears those left from a longer list.
    listItems[i]->root->SetActive(i < n);
    if (i < n) listItems[i]->Init(listData[i]);
  }
}

// Sets the dots directly, because ChangeTab ignores a page equal to the current one and the dots
// may still show another tab's.
void TabEquipmentCharacter::Reset() {
  scrollViewController.ResetPosition();
  currentIndex = 0;
  if (shop_) shop_->SetupTabBottom(0, maxIndex);
}

void TabEquipmentCharacter::ChangeTab(int index) {
  if (index == currentIndex) return;
  currentIndex = index;
  if (shop_) shop_->SetupTabBottom(index, maxIndex);
}

void TabEquipmentCharacter::SetActive(bool active) {
  if (root) root->SetActive(active);
}

bool TabEquipmentCharacter::IsActive() const { return root && root->activeSelf(); }

// Items are updated even in a closed tab; scrolling runs only in the open one.
void TabEquipmentCharacter::Update(float dt) {
  for (auto& item : listItems) item->Update(dt);
  if (IsActive()) scrollViewController.Update(dt);
}

}  // namespace game
