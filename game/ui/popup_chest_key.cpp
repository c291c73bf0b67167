/*
 * Runs the chest popup: Init resets it for a new prize, SetLayoutKey matches icons and buttons to
 * the keys held, and OnRewardVideo refills them. NumberWatchVideo limits the refills and is reset
 * only by Init. Closing goes through Show, which brings the lobby back unless a level start caused
 * the close.
 */
#include "game/ui/popup_chest_key.h"

#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/reward_items.h"
#include "game/ui/reward_video.h"

namespace game {

void PopupChestKey::OnCreate() {
  for (int i = 0; i < KEY_ICONS; ++i) listObjKeys.push_back(&Text("objKey" + std::to_string(i)));
  listChest.resize(CHEST_COUNT);
  for (int i = 0; i < CHEST_COUNT; ++i) {
    listChest[static_cast<size_t>(i)].Bind(*canvas_, i);
    // The handler keeps the index and looks the chest up at the click, so it holds no pointer into
    // the vector.
    OnClick(*listChest[static_cast<size_t>(i)].btnChest, [this, i] { listChest[static_cast<size_t>(i)].OnClickBtnChest(); });
  }
  imgIconReward = &Text("imgIconReward");
  btnVideo = &Button("btnVideo");
  btnClose = &Button("btnClose");
  btnDone = &Button("btnDone");
  // The close button's label is its first child.
  txtClose = btnClose->children().empty() ? &Text("txtClose") : btnClose->children().front().get();
  OnClick(*btnVideo, [this] { OnClickBtnVideo(); });
  OnClick(*btnClose, [this] { OnClickBtnClose(); });
  OnClick(*btnDone, [this] { OnClickBtnDone(); });
}

void PopupChestKey::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  // leavingLobby_ stops the lobby from being brought back over a level that has just started.
  if (!isShow && activeMainLobby && !leavingLobby_) activeMainLobby();
}

// Waits until the state machine has entered some state, so that start-up isn't taken for leaving
// the lobby.
void PopupChestKey::OnUpdate(float) {
  if (!isShow) return;
  GameManager* gm = GameManager::Instance;
  GameFSM* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm || !fsm->HasEnteredAnyState() || fsm->CurrentGameState() == GameState::LOBBY) return;
  leavingLobby_ = true;
  Show(false, true);
  leavingLobby_ = false;
}

void PopupChestKey::ShowCloseAs(const char* label) {
  btnClose->SetActive(true);
  txtClose->text = label;
}

// Shows all key icons whatever the count; SetLayoutKey later shows the real number. The chests are
// set up last, after the prize flag and reward have been reset.
void PopupChestKey::Init(const RewardEndGame& r) {
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundReward();
  IsOpenPrize = false;
  NumberWatchVideo = 0;
  reward = r;
  btnDone->SetActive(false);
  btnVideo->SetActive(false);
  ShowCloseAs("不,谢谢");
  for (engine::Widget* k : listObjKeys) k->SetActive(true);
  imgIconReward->text = reward_items::IconOf(reward);
  for (ItemChest& c : listChest) c.Init(this, reward);
}

// With two keys, the first two icons light up and the close button reads as finished. With none,
// the video and done buttons take its place.
void PopupChestKey::SetLayoutKey() {
  for (engine::Widget* k : listObjKeys) k->SetActive(false);
  int count = reward_items::Keys();
  if (count >= 1) {
    for (int i = 0; i < count && i < static_cast<int>(listObjKeys.size()); ++i) listObjKeys[static_cast<size_t>(i)]->SetActive(true);
    ShowCloseAs("完成");
  } else {
    btnVideo->SetActive(true);
    btnDone->SetActive(true);
    btnClose->SetActive(false);
  }
  // Overrides the choice above once both refills are used: with no keys left, only the close
  // button remains.
  if (NumberWatchVideo >= 2) {
    btnDone->SetActive(false);
    btnVideo->SetActive(false);
    btnClose->SetActive(true);
  }
}

void PopupChestKey::OnClickBtnVideo() {
  RequestRewardVideo([this](int amount) { OnRewardVideo(amount); }, "video_reward_chest_key");
}

void PopupChestKey::OnRewardVideo(int amount) {
  if (amount <= 0 && !isShow) return;
  // Two refills an opening: a late or repeated answer pays no third.
  if (NumberWatchVideo >= 2) return;
  reward_items::AddKey(3, "video_reward_chest_key");
  for (engine::Widget* k : listObjKeys) k->SetActive(true);
  ++NumberWatchVideo;
  btnVideo->SetActive(false);
  btnDone->SetActive(false);
  ShowCloseAs("完成");
}

// Show alone leaves the key count untouched, which is why a level start closes the popup through
// Show and not through here.
void PopupChestKey::OnClickBtnClose() {
  // Keys left in the chests' popup are given up with it.
  reward_items::AddKey(-reward_items::Keys(), "video_reward_chest_key");
  Show(false, true);
}

}  // namespace game
