#pragma once
// Before a level that lets the player choose: Monster and up to three of Sword, Hunter and Bat,
// each for a rewarded video; "no thanks" plays the level's own role.
#include <string>
#include <vector>

#include "game/ui/role_chooser_item.h"
#include "game/ui/ui_canvas.h"

namespace game {

class PopupChooseRole : public UICanvas {
 public:
  /// Roles a card can offer: Monster, then Sword, Hunter and Bat (Human is never offered).
  static constexpr int MAX_CARDS = 4;

  void OnCreate() override;
  void Show(bool isShown, bool isHideMain) override;
  void OnRoleChosen(RoleChooserItem* item);
  void ShowAd();
  void OnClickBtnNoThanks();
  void OnVideoReward(int amount);
  /// The roles of `cards` cards: Monster first, then distinct draws from Sword, Hunter and Bat.
  /// More cards than there are roles to offer is an authoring error: `error` says so and only
  /// the first MAX_CARDS are given roles.
  static std::vector<Role> DrawRoles(int cards, std::string* error);

  std::vector<RoleChooserItem> roleChooserItems;
  engine::Widget* btNoThanks = nullptr;
  RoleChooserItem* roleChosenItem = nullptr;
  std::vector<Role> shownRoles;  ///< what the cards offer now
};

}  // namespace game
