/*
 * Offers role cards before a level: Show draws the roles, a card click leads through OnRoleChosen
 * to an ad, and the reward writes the role and weapon into the current level. Declining clears the
 * forced role instead. Both ways end by closing the popup and moving the game to SHOW_ROLE.
 */
#include "game/ui/popup_choose_role.h"

#include "engine/core/log.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_random.h"
#include "game/ui/waiting_canvas.h"

namespace game {

void PopupChooseRole::OnCreate() {
  // The layout decides how many cards there are: roleCard0, roleCard1, ...
  int cards = 0;
  while (canvas_->Find("roleCard" + std::to_string(cards))) ++cards;
  if (cards == 0) cards = 1;  // Require then reports the missing card
  // Sized once, before binding: the click handlers below hold references to the elements, and
  // roleChosenItem points at one, so a later resize could leave them dangling.
  roleChooserItems.resize(static_cast<size_t>(cards));
  for (int i = 0; i < cards; ++i) {
    RoleChooserItem& item = roleChooserItems[static_cast<size_t>(i)];
    item.Bind(*canvas_, i, this);
    OnClick(*item.button, [&item] { item.OnButtonClicked(); });
  }
  std::string error;
  // Drawn only to check the number of cards; the roles are thrown away, and Show draws the ones
  // offered.
  DrawRoles(cards, &error);
  if (!error.empty()) {
    error = canvas_->name() + ": " + error;
    engine::Log::Error(error);
    canvas_->errors.push_back(error);
  }
  btNoThanks = &Button("btNoThanks");
  OnClick(*btNoThanks, [this] { OnClickBtnNoThanks(); });
}

std::vector<Role> PopupChooseRole::DrawRoles(int cards, std::string* error) {
  if (cards > MAX_CARDS && error)
    *error = std::to_string(cards) + " role cards, but only " + std::to_string(MAX_CARDS) +
             " roles can be offered (Monster and Sword, Hunter, Bat); the cards past " + std::to_string(MAX_CARDS) +
             " stay hidden";
  std::vector<Role> roles;
  if (cards <= 0) return roles;
  roles.push_back(Role::Monster);
  std::vector<Role> candidates = {Role::Human, Role::Sword, Role::Hunter, Role::Bat};
  // Stops when only Human is left, so four cards use up all the roles and further cards get none.
  for (int k = 1; k < cards && candidates.size() > 1; ++k) {
    // Index 0 (Human) is never drawn.
    int i = UiRandom::Range(1, static_cast<int>(candidates.size()));
    roles.push_back(candidates[static_cast<size_t>(i)]);
    // The last candidate fills the gap, which keeps draws distinct. Drawing Sword at index 1 of
    // four leaves Human, Bat, Hunter.
    candidates[static_cast<size_t>(i)] = candidates.back();
    candidates.pop_back();
  }
  return roles;
}

void PopupChooseRole::Show(bool isShown, bool isHideMain) {
  // Draws only on the change from hidden to shown, so a repeated call can't swap the cards under
  // the player.
  if (isShown && !isShow) {
    roleChosenItem = nullptr;
    shownRoles = DrawRoles(static_cast<int>(roleChooserItems.size()), nullptr);
    for (size_t i = 0; i < roleChooserItems.size(); ++i) {
      if (i < shownRoles.size())
        roleChooserItems[i].Init(shownRoles[i]);
      else
        roleChooserItems[i].button->SetActive(false);
    }
    // The offered roles of cards 1.. in order; the list is as long as the cards, its last entry 0.
    std::vector<Role> last(roleChooserItems.size(), Role::Human);
    // Three cards with Monster, Bat and Sword store Bat, Sword, Human.
    for (size_t i = 1; i < shownRoles.size() && i - 1 < last.size(); ++i) last[i - 1] = shownRoles[i];
    PlayerDataManager::SetLastLevelRoles(last);
  }
  UICanvas::Show(isShown, isHideMain);
}

// The choice is kept first, because the ad's callback reads it.
void PopupChooseRole::OnRoleChosen(RoleChooserItem* item) {
  roleChosenItem = item;
  ShowAd();
}

void PopupChooseRole::ShowAd() {
  WaitingCanvas::ShowWaiting();
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [this](int amount) {
        WaitingCanvas::HideWaiting();
        OnVideoReward(amount);
      },
      "video_reward_choose_role", true);
  // For these two results the waiting screen is removed here and a message explains why; otherwise
  // the callback removes it.
  if (s == RewardAdStatus::NoVideoNoInterstitialReward || s == RewardAdStatus::NoInternet) {
    WaitingCanvas::HideWaiting();
    if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
  }
}

void PopupChooseRole::OnVideoReward(int) {
  // A video that pays after the popup was declined changes nothing.
  if (!isShow || !roleChosenItem) return;
  // Closing keeps roleChosenItem, which is reset only on the next opening, so it can still be read
  // below.
  Show(false, true);
  GameManager* gm = GameManager::Instance;
  if (!gm || gm->IsLevelLoading()) return;
  if (LevelManager* level = gm->CurrentLevelManager()) {
    level->isForcePlayerRole = true;
    level->playerRole = roleChosenItem->role;
    level->playerWeaponIndex = roleChosenItem->DrawWeapon();
  }
  if (gm->GameStateController()) gm->GameStateController()->ChangeState(GameState::SHOW_ROLE);
}

// While a level is loading, the click does nothing and the popup stays open.
void PopupChooseRole::OnClickBtnNoThanks() {
  GameManager* gm = GameManager::Instance;
  if (!gm || gm->IsLevelLoading()) return;
  if (LevelManager* level = gm->CurrentLevelManager()) level->isForcePlayerRole = false;
  Show(false, true);
  if (gm->GameStateController()) gm->GameStateController()->ChangeState(GameState::SHOW_ROLE);
}

}  // namespace game
