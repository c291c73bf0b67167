#pragma once
// An arrow at the edge of the screen that points at something out of view, laid out along the
// line from the centre object's place on the screen to the target's.
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/ui/canvas.h"

namespace engine {
class Camera;
}  // namespace engine

namespace game {

class Tracker {
 public:
  /// How far past the screen edge (viewport units) a target still counts as in view.
  static constexpr float VIEW_MARGIN = 0.1f;

  /// Where the arrow goes for a target at viewport point `viewport`: hidden while in view.
  struct Placement {
    bool shown = false;
    engine::Vector2 position;  ///< in the display area, canvas units from its bottom-left
    float angle = 0;           ///< degrees about the screen axis
  };
  /// The layout alone. `screenSize` and the display area's bottom-left `displayPosition` and
  /// `displaySize` are canvas units; `center` is the centre object's position in the display area.
  static Placement Layout(engine::Vector3 viewport, engine::Vector2 screenSize, engine::Vector2 displayPosition,
                          engine::Vector2 displaySize, engine::Vector2 arrowSize, engine::Vector2 center);

  /// Binds the arrow (a child of `display`, anchored at its bottom-left) and the two areas of
  /// `canvas`. The arrow's children are its drawing, authored pointing down (outwards at
  /// angle 0) and turned with it.
  void Bind(engine::Canvas& canvas, engine::Widget& screenBound, engine::Widget& display, engine::Widget& arrow);

  engine::GameObject* CenterObject() const { return centerObject.Get(); }
  /// Also stores the centre object's anchored position.
  void SetCenterObject(engine::GameObject* go);
  engine::GameObject* TrackingTarget() const { return trackingTarget.Get(); }
  void SetTrackingTarget(engine::GameObject* go) { trackingTarget = engine::Ref<engine::GameObject>(go); }
  /// Every frame, from the screen that owns the arrow.
  void OnUpdate();

  engine::Camera* mainCamera = nullptr;  ///< the game manager's when none is set
  engine::Widget* screenBoundRectransform = nullptr;
  engine::Widget* displayRectTransform = nullptr;
  engine::Widget* rectTransform = nullptr;
  engine::Vector3 centerAnchorPosition;
  float angle = 0;  ///< the arrow's last turn, degrees

 private:
  engine::Camera* Camera() const;
  /// Canvas units of the whole screen and of the display area (bottom-left, size).
  bool Areas(engine::Vector2& screen, engine::Vector2& displayPos, engine::Vector2& displaySize) const;
  engine::Vector2 AnchoredPositionOf(engine::Vector3 viewport) const;
  engine::Canvas* canvas_ = nullptr;
  engine::Ref<engine::GameObject> centerObject, trackingTarget;
  std::vector<engine::Vector2> drawing_;  ///< the children's authored positions
};

}  // namespace game
