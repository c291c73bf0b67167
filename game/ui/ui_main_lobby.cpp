/*
 * Fills the lobby when it opens, starts the level and hands out the gift box. Each opening runs
 * Init, which writes the level number and colours the keys from the profile. A gift click goes to
 * giftVideo_, which OnUpdate steps, and its callback OnRewardGift chooses between an item and
 * coins. Items are drawn by Candidate from the shop list, less what the player already owns.
 */
#include "game/ui/ui_main_lobby.h"

#include "game/game/game_manager.h"
#include "engine/core/random.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/player_data_manager.h"
#include "game/player_data/profile.h"
#include "game/sound/sound_manager.h"
#include "game/ui/reward_claim.h"
#include "game/ui/ui_controller.h"

namespace game {

void UiMainLobby::OnCreate() {
  btnHide = &Button("btnHide");
  btnLuckySpin = &Button("btnLuckySpin");
  btnSkin = &Button("btnSkin");
  btnSetting = &Button("btnSetting");
  btnGift = &Button("btnGift");
  btnRoom = &Button("btnRoom");
  txtCurrentLevel = &Text("txtCurrentLevel");
  for (int i = 0; i < 3; ++i) listImgKeys[i] = &Text("imgKey" + std::to_string(i));
  OnClick(*btnHide, [this] { OnClickBtnPlay(); });
  OnClick(*btnGift, [this] { OnClickBtnGift(); });
}

void UiMainLobby::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  if (isShow) Init();
}

void UiMainLobby::Init() {
  GameManager* gm = GameManager::Instance;
  if (gm) txtCurrentLevel->text = "关卡 " + std::to_string(gm->GetDataLevel().displayLevel);
  SetLayoutKey();
}

void UiMainLobby::SetLayoutKey() {
  GameManager* gm = GameManager::Instance;
  // Without a manager or a profile the count is 0 and the three icons stay faint; 2 keys light
  // icons 0 and 1.
  int keys = gm && gm->GetProfile() ? gm->GetProfile()->GetKey() : 0;
  int full = KeysShown(keys);
  for (int i = 0; i < 3; ++i) listImgKeys[i]->color = i < full ? engine::Color(1, 0.82f, 0.2f, 1) : engine::Color(1, 1, 1, 0.3f);
}

void UiMainLobby::OnClickBtnPlay() {
  GameManager* gm = GameManager::Instance;
  // Checked before hiding, so a click while a level loads leaves the lobby up instead of closing
  // it with nothing to start.
  if (!gm || !gm->CurrentLevelManager() || gm->IsLevelLoading()) return;
  Show(false, true);
  gm->StartCurrentLevel();
}

void UiMainLobby::OnUpdate(float dt) { giftVideo_.Step(dt); }

void UiMainLobby::OnClickBtnGift() {
  giftVideo_.Start("video_reward_gift_box", [this](int amount) { OnRewardGift(amount); }, nullptr);
}

namespace {
int Candidate(TypeEquipment type) {
  GameManager* gm = GameManager::Instance;
  PlayerDataManager* pdm = gm ? gm->GetPlayerDataManager() : nullptr;
  const std::vector<DataShop>* list = pdm && pdm->dataShopSkin ? pdm->dataShopSkin->ListOf(type) : nullptr;
  if (!list) return -1;
  // The eligible ids are collected first, so each has the same chance. An item with the SPIN bit
  // is left out even if it has other unlock bits.
  std::vector<int> ids;
  for (const DataShop& d : *list)
    if (!PlayerDataManager::GetUnlockSkin(type, d.idSkin) && !(d.typeUnlock & TypeUnlockSkin::SPIN)) ids.push_back(d.idSkin);
  if (ids.empty()) return -1;
  // Range leaves out its upper end, so size() is the right bound.
  return ids[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(ids.size())))];
}

/// Offers the item in the reward popup (which shows the item, not yet owned), then unlocks it,
/// so the popup's claim finds it owned.
bool GiveItem() {
  // A hat is tried only when no skin is left to win; false tells the caller to pay coins instead.
  for (TypeEquipment type : {TypeEquipment::SKIN, TypeEquipment::HAT}) {
    int id = Candidate(type);
    if (id < 0) continue;
    RewardEndGame reward{type, id, 0, 0};
    GameManager* gm = GameManager::Instance;
    if (UiController* ui = gm ? gm->GetUiController() : nullptr) ui->OpenPopupReward(reward, TypeDialogReward::LUCKY_WHEEL);
    else ClaimReward(reward);
    PlayerDataManager::SetUnlockSkin(type, id);
    return true;
  }
  return false;
}
}  // namespace

int UiMainLobby::GetIdSkin() { return Candidate(TypeEquipment::SKIN); }
int UiMainLobby::GetIdHat() { return Candidate(TypeEquipment::HAT); }

void UiMainLobby::OnRewardGift(int amount) {
  if (amount <= 0 && !isShow) return;
  btnGift->SetActive(false);
  bool item = false;
  if (isFistOpen) {
    // Cleared whether or not an item is found, so the sure item is tried only once.
    isFistOpen = false;
    item = GiveItem();
  } else if (engine::Random::Range(0, 100) >= 80) {
    // Draws of 80 to 99 out of 0 to 99 land here, 20 in 100.
    item = GiveItem();
  }
  // When GiveItem finds nothing, control falls through to the coins, so the gift is not empty.
  if (item) return;
  GameManager* gm = GameManager::Instance;
  if (gm && gm->GetProfile()) gm->GetProfile()->AddGold(engine::Random::Range(200, 1000), "gift_box");
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundReward();
}

}  // namespace game
