// What differs between the four kinds of shop item: where the icon comes from, what the
// preview shows, and what removing or using one stores.
#include "game/characters/skin_changer.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/item_hat.h"
#include "game/ui/item_pet.h"
#include "game/ui/item_skill.h"
#include "game/ui/item_skin.h"
#include "game/ui/shop_character.h"

namespace game {

namespace {
// Null without a shop. Callers then skip the preview, while the stored choice still changes.
SkinChanger* Preview(ShopCharacter* shop) { return shop ? shop->PreviewSkinChanger() : nullptr; }
const DataTexture* Icons(ShopCharacter* shop) { return shop ? shop->dataTexture : nullptr; }
}  // namespace

// Hats.
const std::string* ItemHat::IconOf(int id) const { return Icons(shopCharacter) ? Icons(shopCharacter)->GetIconHat(id) : nullptr; }
// Changes the preview only: nothing is stored, so looking at a hat does not equip it.
void ItemHat::OnClickBtnView() {
  if (SkinChanger* s = Preview(shopCharacter)) s->ChangeSkin(TypeEquipment::HAT, dataShop.idSkin);
}
// Stores -1 for no hat. The Init that follows in OnClickBtnBehaviour compares it with the item's
// id and shows Use again.
void ItemHat::Remove() { PlayerDataManager::SetIdEquipSkin(TypeEquipment::HAT, -1); }
// The id is stored before the reload, because Init picks Use or Remove from the stored id. The
// base class calls no Init after Use, so the refresh is left to this reload; the other kinds
// follow the same pattern.
void ItemHat::Use() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::HAT, dataShop.idSkin);
  OnClickBtnView();
  if (shopCharacter) shopCharacter->ReloadLayoutShopHat();
}

// Skins.
const std::string* ItemSkin::IconOf(int id) const { return Icons(shopCharacter) ? Icons(shopCharacter)->GetIconSkin(id) : nullptr; }
void ItemSkin::OnClickBtnView() {
  if (SkinChanger* s = Preview(shopCharacter)) s->ChangeSkin(TypeEquipment::SKIN, dataShop.idSkin);
  DataTextureSkin* skins = DataTextureSkin::Current();
  // The catalogue id is used as an index into the skin list, so it is checked first; an id outside
  // the list leaves the shown name as it was.
  if (shopCharacter && skins && dataShop.idSkin >= 0 && dataShop.idSkin < skins->Count())
    shopCharacter->SetPreviewName(skins->skins[static_cast<size_t>(dataShop.idSkin)].name);
}
void ItemSkin::Remove() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, -1);
  // Storage and preview differ here: -1 is stored, but the preview is given a real skin.
  if (SkinChanger* s = Preview(shopCharacter)) s->ChangeSkin(TypeEquipment::SKIN, 0);
}
void ItemSkin::Use() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKIN, dataShop.idSkin);
  OnClickBtnView();
  if (shopCharacter) shopCharacter->ReloadLayoutShopSkin();
}

// Pets.
const std::string* ItemPet::IconOf(int id) const { return Icons(shopCharacter) ? Icons(shopCharacter)->GetIconPet(id) : nullptr; }
void ItemPet::OnClickBtnView() {
  if (shopCharacter) shopCharacter->ChangePet(dataShop.idSkin);
}
// The id is cleared before InitPet is called, so a read of the equipped pet from there on gives
// -1.
void ItemPet::Remove() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::PET, -1);
  if (shopCharacter) shopCharacter->InitPet();
}
void ItemPet::Use() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::PET, dataShop.idSkin);
  // Without a shop only the stored id changes.
  if (shopCharacter) {
    shopCharacter->ChangePet(dataShop.idSkin);
    shopCharacter->ReloadLayoutShopPet();
  }
}

// Skills.
const std::string* ItemSkill::IconOf(int id) const { return Icons(shopCharacter) ? Icons(shopCharacter)->GetIconSkill(id) : nullptr; }
void ItemSkill::OnClickBtnView() {
  if (SkinChanger* s = Preview(shopCharacter)) s->ChangeSkin(TypeEquipment::SKILL, dataShop.idSkin);
}
// Stores 0 where the other kinds store -1. Removing skill 0 itself therefore changes nothing: the
// next Init still finds it equipped and shows Remove.
void ItemSkill::Remove() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKILL, 0);
  if (SkinChanger* s = Preview(shopCharacter)) s->ChangeSkin(TypeEquipment::SKILL, 0);
}
// Goes through OnClickBtnView, so equipping a skill previews it just as a tap on its picture does.
void ItemSkill::Use() {
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::SKILL, dataShop.idSkin);
  OnClickBtnView();
  if (shopCharacter) shopCharacter->ReloadLayoutShopSkill();
}

}  // namespace game
