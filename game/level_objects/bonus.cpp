/*
 * Drives a side button from its first slide-in to its payout. Setup stores the widget, subscribes
 * to its click and hangs actions on the game's states; those actions later call OnStart and OnEnd,
 * which the concrete bonus supplies. A press reaches Apply directly while isAds is false, or
 * through the reward callback once it is true. Setup has to come first, because Slide does nothing
 * without the rect it stores.
 */
#include "game/level_objects/bonus.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/rotation_joystick.h"

namespace game {

Bonus::Bonus() = default;

Bonus::~Bonus() {
  *alive_ = false;
  // The slide is keyed by the rect, so this also ends one that is still under way.
  if (rectTransform) engine::Tweens::Kill(rectTransform);
}

void Bonus::Setup(engine::Widget& b, GameFSM* fsm) {
  button = &b;
  rectTransform = &b.rect;
  click_ = b.onClick.Subscribe([this] { OnClick(); });
  // Each state is optional; a missing one just leaves the bonus without that cue.
  if (fsm) {
    if (fsm->prepareStartGameState) {
      preStart_ = std::make_unique<BonusPreStart>(fsm->prepareStartGameState, this);
      fsm->prepareStartGameState->AddAction(preStart_.get());
    }
    if (fsm->reviveGameState) {
      revive_ = std::make_unique<BonusPreStart>(fsm->reviveGameState, this);
      fsm->reviveGameState->AddAction(revive_.get());
    }
    if (fsm->endGameState) {
      endGame_ = std::make_unique<BonusEndGame>(fsm->endGameState, this);
      fsm->endGameState->AddAction(endGame_.get());
    }
  }
  RefreshAdsRequirement();
  // Out of sight from the start, without a slide.
  rectTransform->anchoredPosition.x = hideX;
  button->SetActive(false);
  shown_ = false;
}

engine::Widget* Bonus::Badge() const {
  return button && !button->children().empty() ? button->children().front().get() : nullptr;
}

void Bonus::RefreshAdsRequirement() {
  isAds = PlayerDataManager::GetBonus(GetId());
  if (engine::Widget* badge = Badge()) badge->SetActive(isAds);
}

void Bonus::Slide(float to, bool shown) {
  if (!rectTransform) return;
  shown_ = shown;
  // One slide at a time: two tweens would fight over the same x, and the end of an earlier hide
  // would switch off a button that has just been shown.
  engine::Tweens::Kill(rectTransform);
  engine::RectTransform* rt = rectTransform;
  engine::Widget* b = button;
  // A button sliding in can be pressed at once; one sliding out is gone for the pointer.
  if (shown) b->SetActive(true);
  // With the default positions a show runs x from 300 to 100 in 0.3 s, swinging slightly past 100
  // before it settles. The callbacks capture the rect and the button, not the bonus.
  engine::Tween t = engine::Tweens::To([rt] { return rt->anchoredPosition.x; },
                                       [rt](float x) { rt->anchoredPosition.x = x; }, to, SLIDE_SECONDS)
                        .SetEase(shown ? engine::Ease::OutBack : engine::Ease::InBack)
                        .SetTarget(rt);
  if (!shown) {
    b->interactable = false;
    // Presses are allowed again only once the button is inactive, which leaves it ready for the
    // next slide-in.
    t.OnComplete([b] {
      b->SetActive(false);
      b->interactable = true;
    });
  }
  // No runtime (tools): jump to the end.
  if (!engine::Tweens::IsTweening(rt)) {
    // No tween exists to call OnComplete, so its work is repeated here by hand.
    rt->anchoredPosition.x = to;
    if (!shown) {
      b->SetActive(false);
      b->interactable = true;
    }
  }
}

void Bonus::Show() { Slide(showX, true); }
void Bonus::Hide() { Slide(hideX, false); }

Character* Bonus::Player() { return LevelManager::Instance ? LevelManager::Instance->Player() : nullptr; }

void Bonus::ResetJoysticks() {
  engine::Input::FeedJoystick("Movement", {0, 0});
  if (engine::UiSystem* ui = engine::UiSystem::Instance())
    if (engine::Widget* j = ui->FindPath("Hud/Movement")) j->joystickValue = {};
  // The finger that was on the look area lifted while the video played.
  RotationJoystick::isPointerDown = false;
  RotationJoystick::delta = {};
}

namespace {
/// A paid video may come back after play ended: the bonus then belongs to no level.
bool InPlay() {
  GameManager* gm = GameManager::Instance;
  GameFSM* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm) return true;  // no game flow (tools and tests of the button alone)
  GameState s = fsm->CurrentGameState();
  return s == GameState::PRE_START_GAME || s == GameState::IN_GAME || s == GameState::REVIVE;
}
}  // namespace

void Bonus::OnClick() {
  if (waitingReward_) return;  // one video a press
  if (!isAds) {
    Apply();
    // Spends the free press; rereading the stored flag then sets both the badge and the route of
    // the next press.
    PlayerDataManager::SetBonus(GetId());
    RefreshAdsRequirement();
  } else {
    // Raised before the call, so a reward that arrives during the call still clears it.
    waitingReward_ = true;
    std::shared_ptr<bool> alive = alive_;
    RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
        [this, alive](int) {
          // The shared flag outlives the bonus, so it must be tested before any member is touched.
          if (!*alive) return;
          waitingReward_ = false;
          // The wait is already cleared by now, so a reward dropped after the level ended does not
          // block later presses.
          if (!InPlay()) return;
          Apply();
          ResetJoysticks();
        },
        REWARD_PLACEMENT, true);
    // These two results end the wait here; after any other one the flag stays up until the
    // callback runs.
    if (s == RewardAdStatus::NoVideoNoInterstitialReward || s == RewardAdStatus::NoInternet) {
      waitingReward_ = false;
      if (PopupDialogCanvas::Instance)
        PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
    }
  }
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySoundButton();
}

}  // namespace game
