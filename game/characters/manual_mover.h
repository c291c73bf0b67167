#pragma once
// The player's mover: walks under the movement joystick relative to the main camera and
// turns the camera with the look area.
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "game/characters/mover_fsm.h"

namespace game {

class ManualMover : public MoveBehaviour {
 public:
  explicit ManualMover(Character* owner);

  void Move() override;
  /// This tick's velocity, units per second.
  engine::Vector3 GetNextPosition() override;

  /// The movement stick (x right, y forward, each -1..1) while no input module feeds it.
  static engine::Vector2 joystickOverride;
  /// Adds look-area drag, in look units, for the next tick (consumed by it).
  static void FeedLook(engine::Vector2 delta) { lookDelta += delta; }
  static engine::Vector2 lookDelta;  ///< drag not yet applied, look units
  /// Look units in a drag across the whole window (width for x, height for y): with
  /// sensitivityX 12 a drag across the window's width turns the view 180°.
  static constexpr float LOOK_UNITS_PER_WINDOW = 15.0f;
  /// A drag in window pixels as look units, by the window's size (1280 × 720 without one).
  static engine::Vector2 PixelsToLookUnits(engine::Vector2 pixels);

  Character* m_character;
  engine::Transform* transform;        ///< the owner's transform
  engine::Transform* cameraTransform;  ///< the owner's eye anchor (or the owner)
  engine::Transform* CamTransform;     ///< the main camera; none moves relative to the world
  float sensitivityX = 12;  ///< degrees of yaw per look unit of drag
  float sensitivityY = 3;   ///< degrees of pitch per look unit of drag
  float minimumY = -90;     ///< lowest pitch, degrees
  float maximumY = 20;      ///< highest pitch, degrees
  float rotationX = 0;      ///< yaw, degrees
  float rotationY = 0;      ///< pitch, degrees, positive up [Limit: minimumY..maximumY]
};

}  // namespace game
