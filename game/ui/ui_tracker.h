#pragma once
// Prey markers: while a monster player plays, an arrow at the screen edge points at each
// killable, living non-monster within 40 units that is out of view, labelled with its name.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/canvas.h"
#include "game/foundation/fsm_action.h"

namespace game {

class Character;
class UITracker;

class UITracker {
 public:
  /// The in-game state's action: makes and drives the markers while play lasts.
  class UITrackerAction : public FSMAction {
   public:
    UITrackerAction(FSMState* owner, UITracker* tracker) : FSMAction(owner), uiTracker(tracker) {}
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
    engine::Ref<Character> player;
    UITracker* uiTracker;
    int activeTrackerCount = 0;
    engine::LiveList<Character> characters;  ///< walked every frame, kept between frames
  };

  struct Marker {
    engine::Widget* root = nullptr;
    engine::Widget* arrow = nullptr;
    engine::Widget* label = nullptr;
    engine::Ref<Character> target;
    engine::Ref<Character> centre;
    int edge = 0;  ///< the edge it was last placed on
  };

  /// `canvas` holds the template marker `tracker` (with `trackerArrow` and `trackerName`).
  explicit UITracker(engine::Canvas& canvas);
  ~UITracker();

  /// Attaches the action once the game-state machine exists.
  void Update();

  /// Squared distance within which prey is marked (40 units).
  static constexpr float RANGE_SQR = 1600;
  /// Whether `player` is shown a marker for `c` at all (range aside).
  static bool Tracks(const Character* player, const Character& c);
  /// Where the arrow of a target at viewport point `v` (z: metres in front) sits in a
  /// `w` x `h` area (canvas units, origin bottom-left), inset by `margin`; false when the
  /// target is in view and needs no arrow. `edge` says which edge: 0 top, 1 right, 2 bottom, 3 left.
  static bool EdgePoint(engine::Vector3 v, float w, float h, float margin, engine::Vector2& at, int& edge);

  /// Moves markers that would cover each other apart along their edge, `spacing` apart,
  /// keeping them within [lo, hi] of that edge. Points are (along the edge, edge index).
  static void Spread(std::vector<engine::Vector2*>& alongEdge, float spacing, float lo, float hi);

  std::vector<Marker> trackers;
  engine::Canvas* canvas() const { return canvas_; }

 private:
  friend class UITrackerAction;
  void EnsureMarkers(size_t n);
  void Place(Marker& m);
  void HideAll();
  void SpreadShown();
  engine::Canvas* canvas_;
  engine::Widget* template_ = nullptr;
  std::unique_ptr<UITrackerAction> trackerAction;
  std::vector<engine::Vector2> spreadAlong_;
  std::vector<Marker*> spreadOwners_;
  std::vector<engine::Vector2*> spreadPoints_;
};

}  // namespace game
