#pragma once
// A bonus button at the side of the play screen: it slides in before play and after a revive
// and out when the level ends. The first press ever of each bonus is free; every later one
// is paid by a rewarded video.
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/ui/widget.h"
#include "game/foundation/fsm_action.h"

namespace game {

class Character;
class GameFSM;

class Bonus {
 public:
  /// Runs the bonus's OnStart when its state is entered (pre-start and revive).
  class BonusPreStart : public FSMAction {
   public:
    BonusPreStart(FSMState* s, Bonus* b) : FSMAction(s), bonus(b) {}
    void OnEnter() override { bonus->OnStart(); }
    Bonus* bonus;
  };
  /// Runs the bonus's OnEnd when the end-game state is entered.
  class BonusEndGame : public FSMAction {
   public:
    BonusEndGame(FSMState* s, Bonus* b) : FSMAction(s), bonus(b) {}
    void OnEnter() override { bonus->OnEnd(); }
    Bonus* bonus;
  };

  static constexpr float SLIDE_SECONDS = 0.3f;
  static constexpr const char* REWARD_PLACEMENT = "video_reward_revive";

  Bonus();
  virtual ~Bonus();
  Bonus(const Bonus&) = delete;
  Bonus& operator=(const Bonus&) = delete;

  /// Binds the button, attaches the state actions to `fsm` (when given) and hides.
  void Setup(engine::Widget& button, GameFSM* fsm);
  virtual void Show();
  void Hide();
  virtual void OnStart() = 0;
  virtual void OnEnd() = 0;
  virtual void Apply() = 0;
  virtual std::string GetId() const = 0;
  /// Every frame while the screen lives.
  virtual void OnUpdate(float /*dt*/) {}

  /// The button's press: free once, then through a rewarded video.
  void OnClick();
  /// isAds from the stored flag; the badge shows it.
  void RefreshAdsRequirement();
  /// True from a slide-in to the next slide-out.
  bool IsShown() const { return shown_; }
  /// True while a paid press waits for its video.
  bool IsWaitingForReward() const { return waitingReward_; }

  engine::Widget* button = nullptr;
  float hideX = 300;  ///< anchored x when hidden (canvas units)
  float showX = 100;  ///< anchored x when shown (canvas units)
  engine::RectTransform* rectTransform = nullptr;
  bool isAds = false;

  /// The level's player, or null.
  static Character* Player();
  /// The button's first child: shown while a press needs a video.
  engine::Widget* Badge() const;

 private:
  void Slide(float to, bool shown);
  /// Back in play after the video: the stick re-centred, the look released.
  static void ResetJoysticks();
  std::unique_ptr<FSMAction> preStart_, revive_, endGame_;
  engine::Subscription click_;
  bool shown_ = false;
  bool waitingReward_ = false;
  /// Cleared on destruction, so a video paying late never reaches a gone bonus.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
