#pragma once
// Prey markers: while a monster player hunts, an arrow at the screen edge for every living,
// killable human within 40 units that is out of view.
#include <memory>
#include <vector>

#include "game/foundation/fsm_action.h"
#include "game/level_objects/tracker.h"
#include "game/ui/ui_canvas.h"

namespace game {

class Character;
class GameFSM;

class UITracker : public UICanvas {
 public:
  static constexpr float TRACK_RANGE_SQR = 1600;  ///< 40 units

  class UITrackerAction : public FSMAction {
   public:
    UITrackerAction(FSMState* s, UITracker* ui) : FSMAction(s), uiTracker(ui) {}
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    Character* player = nullptr;
    UITracker* uiTracker;
    int activeTrackerCount = 0;  ///< markers shown this frame
  };

  ~UITracker() override;
  void OnCreate() override;
  /// Attaches the in-game action and shows the screen (markers stay hidden until play).
  void Setup(GameFSM* fsm);
  void HideAll();

  engine::Widget* tracker = nullptr;  ///< the marker template, never shown itself
  std::unique_ptr<UITrackerAction> trackerAction;
  std::vector<std::unique_ptr<Tracker>> trackers;

 private:
  Tracker& Marker(size_t i);
  engine::Widget* screenBound_ = nullptr;
  engine::Widget* displayArea_ = nullptr;
};

}  // namespace game
