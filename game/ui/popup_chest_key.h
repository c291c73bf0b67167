#pragma once
// The chest popup of the lobby: each held key opens one chest for coins; a video refills three
// keys (twice an opening at most), and the first chest opened after one holds the prize.
#include <functional>
#include <vector>

#include "game/player_data/reward_end_game.h"
#include "game/ui/item_chest.h"
#include "game/ui/ui_canvas.h"

namespace game {

class PopupChestKey : public UICanvas {
 public:
  static constexpr int CHEST_COUNT = 9;  ///< three keys and two refills of three
  static constexpr int KEY_ICONS = 3;

  void OnCreate() override;
  /// The popup belongs to the lobby: a level started while it is open (the scripts' `start`
  /// passes by the covered play button) closes it, the keys kept as its done button keeps them.
  void OnUpdate(float dt) override;
  void Show(bool isShown, bool isHideMain) override;
  using UICanvas::Show;
  void Init(const RewardEndGame& reward);
  void SetLayoutKey();
  void OnClickBtnVideo();
  void OnRewardVideo(int amount);
  void OnClickBtnClose();
  void OnClickBtnDone() { Show(false, true); }

  std::vector<engine::Widget*> listObjKeys;
  std::vector<ItemChest> listChest;
  engine::Widget* imgIconReward = nullptr;
  engine::Widget* btnVideo = nullptr;
  engine::Widget* btnClose = nullptr;
  engine::Widget* btnDone = nullptr;
  engine::Widget* txtClose = nullptr;
  RewardEndGame reward;
  int NumberWatchVideo = 0;
  bool IsOpenPrize = false;
  /// Brings the lobby back when the popup closes (the controller's UiMainLobby.ActiveMainLobby).
  std::function<void()> activeMainLobby;

 private:
  void ShowCloseAs(const char* label);
  bool leavingLobby_ = false;
};

}  // namespace game
