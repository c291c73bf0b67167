/*
 * Runs the character shop screen: four item tabs, one shared row of page dots, a timed notice and
 * the 3D preview. OnCreate binds the widgets and must come first. Each opening goes through Show
 * to Init, which finds the catalogue, fills the tabs and dresses the preview from the saved
 * equipment. While the shop is open, OnUpdate fits the layout and moves the preview; closing makes
 * the level's player dress again. The tab number 0 to 3 indexes the names, contents, buttons and
 * catalogue lists alike, so their order must stay the same.
 */
#include "game/ui/shop_character.h"

#include <algorithm>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/characters/character.h"
#include "game/characters/skin_changer.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/item_hat.h"
#include "game/ui/item_pet.h"
#include "game/ui/item_skill.h"
#include "game/ui/item_skin.h"
#include "game/ui/ui_controller.h"

namespace game {

namespace {
// In tab order; each name completes the id of a top button, so tab 1 is opened by "tabSkin".
constexpr const char* TAB_NAMES[ShopCharacter::TAB_COUNT] = {"Hat", "Skin", "Pet", "Skill"};
constexpr float NOTICE_SECONDS = 1.5f;
}  // namespace

// The tabs exist from construction on, because OnCreate binds widgets into them and OnUpdate calls
// them without a null check.
ShopCharacter::ShopCharacter() {
  listContents[0] = std::make_unique<TabEquipmentCharacter>();
  listContents[1] = std::make_unique<TabEquipmentCharacter>();
  listContents[2] = std::make_unique<TabEquipmentCharacter>();
  listContents[3] = std::make_unique<TabEquipmentCharacter>();
}

ShopCharacter::~ShopCharacter() = default;

// Each Bind call fixes the item class of a tab and the prefix of its item widgets: tab 0 takes
// "hat0", "hat1" and so on, up to the first number the layout lacks.
void ShopCharacter::OnCreate() {
  listContents[0]->Bind<ItemHat>(*canvas_, "Hat", "hat", this);
  listContents[1]->Bind<ItemSkin>(*canvas_, "Skin", "skin", this);
  listContents[2]->Bind<ItemPet>(*canvas_, "Pet", "pet", this);
  listContents[3]->Bind<ItemSkill>(*canvas_, "Skill", "skill", this);
  for (int i = 0; i < TAB_COUNT; ++i) {
    TabTopShopCharacter& t = listTabsTop[static_cast<size_t>(i)];
    t.type = i;
    t.btnTab = t.imgButton = &Button(std::string("tab") + TAB_NAMES[i]);
    OnClick(*t.btnTab, [this, i] { ActiveContentTab(i); });
  }
  for (int i = 0; i < DOT_COUNT; ++i) listObjTabBottom[static_cast<size_t>(i)].imgIcon = &Text("dot" + std::to_string(i));
  objNotEnoughtGold = &Image("objNotEnoughtGold");
  previewArea = &W("previewArea", engine::WidgetKind::Group);
  btnBack = &Button("btnBack");
  txtPreviewName = &Text("txtPreviewName");
  OnClick(*btnBack, [this] { OnBackPressed(); });
  // The rectangles are copied before FitToScreen first changes them, as they are the only record
  // of the landscape layout. A name the layout lacks is skipped.
  for (const char* name : {"previewArea", "previewTop", "panelShop", "tabHat", "tabSkin", "tabPet", "tabSkill"})
    if (engine::Widget* w = canvas_->Find(name)) placed_.push_back({w, w->rect});
}

// Cheap enough to call each frame: it returns at once unless the orientation differs from the one
// last fitted. 1080 x 1920 is portrait; a square screen counts as landscape.
void ShopCharacter::FitToScreen(int screenWidth, int screenHeight) {
  int portrait = screenHeight > screenWidth ? 1 : 0;
  if (portrait == fitted_) return;
  fitted_ = portrait;
  constexpr float SPLIT = 0.56f;  // the items' share of a portrait screen, from the bottom
  for (Placed& p : placed_) {
    engine::RectTransform& r = p.widget->rect;
    // The landscape rectangle goes back first in both cases, so the portrait changes below start
    // from the same values each time and vanish when the screen turns back.
    r = p.landscape;
    if (!portrait) continue;
    const std::string& n = p.widget->name;
    if (n == "previewArea") {
      // The preview's anchors cover the height from 0.56 to 1 and the item panel's from 0 to 0.56,
      // so the two meet without overlapping.
      r.anchorMin = {0, SPLIT};
      r.anchorMax = {1, 1};
    } else if (n == "previewTop") {
      // Both vertical anchors at 1 tie this strip to the top edge while it stretches over the full
      // width.
      r.anchorMin = {0, 1};
      r.anchorMax = {1, 1};
    } else if (n == "panelShop") {
      r.anchorMin = {0, 0};
      r.anchorMax = {1, SPLIT};
    } else {
      r.anchoredPosition.y = -16;  // a tab: under the panel's top, which no bar covers here
    }
  }
}

// Looks for the player data's assets first and the content database's second. A pointer once found
// is kept, and one still null is looked up again at the next opening.
void ShopCharacter::FindCatalogue() {
  GameManager* gm = GameManager::Instance;
  PlayerDataManager* pdm = gm ? gm->playerDataManager : nullptr;
  engine::ContentDatabase* db = engine::ContentDatabase::Current();
  if (!dataShopSkin) dataShopSkin = pdm && pdm->dataShopSkin ? pdm->dataShopSkin : db ? db->GetAsset<DataShopSkin>("shop") : nullptr;
  if (!dataTexture) dataTexture = pdm && pdm->dataTextureIcon ? pdm->dataTextureIcon : db ? db->GetAsset<DataTexture>("icons") : nullptr;
}

// Returns a reference, so the empty list is static and outlives the call. A number other than 0, 1
// or 2 gives the skills.
const std::vector<DataShop>& ShopCharacter::ListOf(int tab) const {
  static const std::vector<DataShop> none;
  if (!dataShopSkin) return none;
  switch (tab) {
    case 0: return dataShopSkin->listDataShopHats;
    case 1: return dataShopSkin->listDataShopSkins;
    case 2: return dataShopSkin->listDataShopPets;
    default: return dataShopSkin->listDataShopSkills;
  }
}

// Compares the state before and after the base call, so showing an open shop or hiding a closed
// one repeats none of the work below.
void ShopCharacter::Show(bool isShown, bool isHideMain) {
  bool was = isShow;
  UICanvas::Show(isShown, isHideMain);
  if (isShow && !was) {
    if (engine::UiSystem* ui = engine::UiSystem::Instance()) FitToScreen(ui->screenWidth(), ui->screenHeight());
    Init();
    // Must follow Init: the first opening builds the stage there, and Build leaves it inactive.
    preview.SetShown(true);
  } else if (!isShow && was) {
    DisableNotiNotEnoughtGold();
    preview.SetShown(false);
    // The level's player character wears what was equipped here.
    GameManager* gm = GameManager::Instance;
    // The shop can close with no level or player present, so each step of this chain may be null.
    LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
    if (Character* player = level ? level->Player() : nullptr)
      if (player->skinChanger) player->skinChanger->Init(true);
  }
}

// The preview's changer can still be reached after the shop is hidden, because hiding only
// deactivates the stage and does not destroy it.
void ShopCharacter::OnBackPressed() {
  Show(false, true);
  if (SkinChanger* s = PreviewSkinChanger()) s->DisableAllWeapon();
}

// The order matters: the catalogue is needed to fill the tabs, and filling them sets the page
// counts that ActiveContentTab passes on to the dots. The preview is built only if it does not
// exist yet, then dressed anew on each opening.
void ShopCharacter::Init() {
  FindCatalogue();
  if (!dataShopSkin) engine::Log::Error("ShopCharacter: no shop catalogue; the tabs stay empty");
  // Every tab, the skills too, is filled on opening, so each shows its items from the first visit.
  for (int i = 0; i < TAB_COUNT; ++i) listContents[static_cast<size_t>(i)]->Init(ListOf(i), true);
  for (auto& t : listTabsTop) t.shopController = this;
  ActiveContentTab(0);
  if (!preview.built()) preview.Build();
  if (SkinChanger* s = PreviewSkinChanger()) {
    // A figure with no role is never a zombie; its cut is placed from its own height.
    s->SetZombie(false);
    // Dressed from the save directly: the preview must never become the player's changer.
    s->ChangeHat(PlayerDataManager::GetIdEquipSkin(TypeEquipment::HAT));
    // A negative saved id becomes skin 0, so the figure gets a skin from the list; the hat id
    // above is passed on unchanged.
    s->ChangeSkin(std::max(0, PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN)));
  }
  SetPreviewName("");
  InitPet();
}

// Keeps exactly one tab open and its button lit. A number outside 0 to 3 is logged and leaves the
// open tab as it was.
void ShopCharacter::ActiveContentTab(int idTab) {
  if (idTab < 0 || idTab >= TAB_COUNT) {
    engine::Log::Warning("ShopCharacter: no tab " + std::to_string(idTab));
    return;
  }
  activeTab_ = idTab;
  for (int i = 0; i < TAB_COUNT; ++i) {
    listContents[static_cast<size_t>(i)]->SetActive(i == idTab);
    listTabsTop[static_cast<size_t>(i)].SetSelected(i == idTab);
  }
  // The row of dots is shared by the four tabs, so the opened one goes back to its first page and
  // redraws them for its own page count.
  listContents[static_cast<size_t>(idTab)]->Reset();
}

// Hides the whole row before showing the dots needed, so none is left over from a tab with more
// pages. The clamp keeps the index inside the array: 6 pages still show 4 dots, and a count of 0
// shows none.
void ShopCharacter::SetupTabBottom(int currentTab, int countTab) {
  for (auto& d : listObjTabBottom)
    if (d.imgIcon) d.imgIcon->SetActive(false);
  int shown = std::clamp(countTab, 0, DOT_COUNT);
  for (int i = 0; i < shown; ++i) {
    ElementTabBottom& d = listObjTabBottom[static_cast<size_t>(i)];
    if (!d.imgIcon) continue;
    d.imgIcon->SetActive(true);
    d.SetSelected(i == currentTab);
  }
}

// The four reloads pass false, so the items are filled again without sending the player back to
// the first page.
void ShopCharacter::ReloadLayoutShopHat() { listContents[0]->Init(ListOf(0), false); }
void ShopCharacter::ReloadLayoutShopSkin() { listContents[1]->Init(ListOf(1), false); }
void ShopCharacter::ReloadLayoutShopPet() { listContents[2]->Init(ListOf(2), false); }
void ShopCharacter::ReloadLayoutShopSkill() { listContents[3]->Init(ListOf(3), false); }

// Needs OnCreate to have run, since the text widget is not checked here.
void ShopCharacter::SetPreviewName(const std::string& name) { txtPreviewName->text = name; }

// ShowPet hides the current pet before it looks for the new one, so an id without a template
// leaves the stage with no pet.
void ShopCharacter::ChangePet(int id) { preview.ShowPet(id); }

// Brings the stage back to the equipped pet, dropping one that was only previewed; -1 means none
// is equipped.
void ShopCharacter::InitPet() {
  preview.HideAllPets();
  int id = PlayerDataManager::GetIdEquipSkin(TypeEquipment::PET);
  if (id == -1) return;
  preview.ShowPet(id);
}

// Without a parent, UI system or canvas the notice still appears, at its last position. Calling
// again while it is up moves it and restarts the 1.5 seconds.
void ShopCharacter::ActiveNotiNotEnoughtGold(engine::Widget* trans) {
  if (!objNotEnoughtGold || !trans) return;
  engine::Widget* parent = objNotEnoughtGold->parent();
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (parent && ui && canvas_) {
    // The notice stays in the panel (it must draw over the items) but sits on the tapped one.
    canvas_->Layout(ui->screenWidth(), ui->screenHeight());
    // Screen rectangles are in pixels with y down, anchored positions in canvas units with y up.
    // An item centred 300 pixels right of and 120 below the parent's centre, at scale 2, gives
    // (150, -60).
    float s = canvas_->ScaleFactor(ui->screenWidth(), ui->screenHeight());
    engine::Vector2 at = trans->screenRect().center(), p = parent->screenRect().center();
    objNotEnoughtGold->rect.anchorMin = objNotEnoughtGold->rect.anchorMax = {0.5f, 0.5f};
    objNotEnoughtGold->rect.anchoredPosition = {(at.x - p.x) / s, -(at.y - p.y) / s};
  }
  objNotEnoughtGold->SetActive(true);
  notiLeft_ = NOTICE_SECONDS;
}

// Clearing the timer as well keeps OnUpdate from hiding the notice a second time.
void ShopCharacter::DisableNotiNotEnoughtGold() {
  if (objNotEnoughtGold) objNotEnoughtGold->SetActive(false);
  notiLeft_ = 0;
}

void ShopCharacter::OpenLuckyWheel() {
  GameManager* gm = GameManager::Instance;
  if (gm && gm->uiController) gm->uiController->OpenLuckyWheel();
}

// The tabs and the notice timer run even while the shop is hidden; the layout and the preview need
// it open.
void ShopCharacter::OnUpdate(float dt) {
  for (auto& tab : listContents) tab->Update(dt);
  // Time is taken off only while the timer is positive: with frames of 0.5 seconds, the notice
  // goes on the third.
  if (notiLeft_ > 0 && (notiLeft_ -= dt) <= 0) DisableNotiNotEnoughtGold();
  if (!isShow) return;
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui) return;
  // Repeated each frame so that a screen turned while the shop is open is laid out again.
  FitToScreen(ui->screenWidth(), ui->screenHeight());
  preview.Update(dt, previewArea, ui->screenWidth(), ui->screenHeight());
}

}  // namespace game
