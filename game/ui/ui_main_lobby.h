#pragma once
// The lobby between levels: the level number, the keys, play and the other screens' buttons.
// The shop and the room come with their own screens; until then their buttons
// only play the button sound, as the settings button does.
#include "game/ui/rewarded_video_request.h"
#include "game/ui/ui_canvas.h"

namespace game {

class UiMainLobby : public UICanvas {
 public:
  void OnCreate() override;
  void Show(bool isShown, bool isHideMain) override;
  void Init();
  void SetLayoutKey();
  void ActiveMainLobby() { Show(true, true); }
  void OnClickBtnPlay();
  void OnUpdate(float dt) override;
  /// The gift box: a rewarded video, then OnRewardGift.
  void OnClickBtnGift();
  /// The first gift of a run is a skin (else a hat) still to win; later ones are coins
  /// (200..999), or one time in five such an item.
  void OnRewardGift(int amount);
  /// A shop skin or hat not owned and not kept for the wheel, drawn uniformly; -1 when none.
  static int GetIdSkin();
  static int GetIdHat();
  bool isFistOpen = true;

  /// Full key icons for `keys` held: at most the three slots.
  static int KeysShown(int keys) { return keys < 0 ? 0 : keys > 3 ? 3 : keys; }

  engine::Widget* btnHide = nullptr;
  engine::Widget* btnLuckySpin = nullptr;
  engine::Widget* btnSkin = nullptr;
  engine::Widget* btnSetting = nullptr;
  engine::Widget* btnGift = nullptr;
  engine::Widget* btnRoom = nullptr;
  engine::Widget* txtCurrentLevel = nullptr;
  engine::Widget* listImgKeys[3] = {};

 private:
  RewardedVideoRequest giftVideo_;
};

}  // namespace game
