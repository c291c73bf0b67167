#include "game/characters/manual_mover.h"

#include "engine/input/input.h"
#include "game/foundation/constants.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/character_controller.h"
#include "engine/render/render_system.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/foundation/constants.h"
#include "game/game/game_manager.h"
#include "game/sound/sound_manager.h"
#include "game/ui/rotation_joystick.h"

namespace game {

namespace {
constexpr float PLAYER_CARVE_STEP = 0.4f;         // metres
constexpr float PLAYER_CARVE_LEAD = 0.2f;         // metres
constexpr float PLAYER_CARVE_SETTLE_TIME = 0.5f;  // seconds
}  // namespace

engine::Vector2 ManualMover::joystickOverride;
engine::Vector2 ManualMover::lookDelta;

ManualMover::ManualMover(Character* owner)
    : MoveBehaviour(owner),
      m_character(owner),
      transform(owner->transform()),
      cameraTransform(owner->perspectiveCamera ? owner->perspectiveCamera->transform() : owner->transform()),
      CamTransform(nullptr) {
  auto* obstacle = owner->GetComponent<engine::NavMeshObstacle>();
  if (!obstacle) obstacle = owner->gameObject()->AddComponent<engine::NavMeshObstacle>();
  obstacle->shape = engine::NavMeshObstacleShape::Capsule;
  obstacle->radius = 1.0f;
  // The hole is the radius plus the agents' own 0.5 m. Each re-cut rebuilds the tiles under it
  // and sends every agent whose path crosses them searching again: at 11 characters, a quarter
  // of a frame's work went into re-cuts and what follows them. Cut 0.2 m ahead of a running
  // player and 0.2 m wider, and re-cut once the player is 0.4 m past its centre (each 0.6 m of a
  // straight run), the hole keeps agents 1.3-1.9 m ahead of the player and 1.5-2.1 m behind.
  // Re-cut each 0.3 m with half that lead it kept them 1.4-1.7 m ahead and 1.5-1.8 m behind;
  // over 300 seeded autoplay runs the bot wins as often with either, in every role.
  // Standing still, it is re-cut where the player stands.
  obstacle->carvingMoveThreshold = PLAYER_CARVE_STEP;
  obstacle->carvingLead = PLAYER_CARVE_LEAD;
  obstacle->carvingTimeToStationary = PLAYER_CARVE_SETTLE_TIME;
  obstacle->set_enabled(true);
  if (GameManager::Instance && GameManager::Instance->mainCamera)
    CamTransform = GameManager::Instance->mainCamera->transform();
  engine::Vector3 e = cameraTransform->eulerAngles();
  rotationX = e.y;
  // Euler angles come in [0, 360): a pitch of 350 is 10 degrees up.
  float pitch = e.x > 180.0f ? e.x - 360.0f : e.x;
  rotationY = -pitch;
}

engine::Vector2 ManualMover::PixelsToLookUnits(engine::Vector2 pixels) {
  // Without a window (headless runs) the frame is the default 1280 × 720.
  const engine::RenderSystem* rs = engine::RenderSystem::Find();
  float w = rs && rs->width() > 0 ? static_cast<float>(rs->width()) : 1280.0f;
  float h = rs && rs->height() > 0 ? static_cast<float>(rs->height()) : 720.0f;
  return {pixels.x / w * LOOK_UNITS_PER_WINDOW, pixels.y / h * LOOK_UNITS_PER_WINDOW};
}

void ManualMover::Move() {
  MoveBehaviour::Move();
  // The sensitivities are meant for the touch area's delta, which counts in fractions of the
  // screen; the window's right-button drag and scripted looks arrive through Input in pixels.
  // The area reports a speed: times the frame it is the fraction of the screen dragged in it,
  // so a drag turns the view as far whatever the frame rate.
  engine::Vector2 delta = lookDelta + PixelsToLookUnits(engine::Input::lookDelta()) +
                          RotationJoystick::delta * (engine::Time::deltaTime() * LOOK_UNITS_PER_WINDOW);
  lookDelta = {};
  rotationX = std::fmod(rotationX + delta.x * sensitivityX, 360.0f);
  rotationY = engine::Mathf::Clamp(rotationY + delta.y * sensitivityY, minimumY, maximumY);
  if (CamTransform) {
    engine::Quaternion look = engine::Quaternion::Euler(-rotationY, rotationX, 0);
    CamTransform->set_rotation(
        engine::Quaternion::Slerp(CamTransform->rotation(), look, engine::Time::deltaTime() * 20.0f));
  }
  engine::Vector3 v = GetNextPosition();
  bool moving = v.sqrMagnitude() > 0;
  if (moving) transform->set_rotation(engine::Quaternion::LookRotation(v));
  if (characterController) characterController->SimpleMove(v);
  SetMovingState(moving);
}

engine::Vector3 ManualMover::GetNextPosition() {
  engine::Vector2 stick = joystickOverride;
  if (stick.x == 0 && stick.y == 0) stick = engine::Input::GetJoystick(Constants::MAIN_JOINSTICK).value;
  float h = stick.x, w = stick.y;
  SoundManager* sound = SoundManager::Instance();
  if ((h == 0 && w == 0) || !m_character->CanMove()) {
    if (sound) sound->StopFootStep();
    return engine::Vector3::zero();
  }
  if (sound) sound->PlayFxSound(GameSound::Footstep);
  engine::Vector3 forward = CamTransform ? CamTransform->forward() : engine::Vector3::forward();
  engine::Vector3 right = CamTransform ? CamTransform->right() : engine::Vector3::right();
  engine::Vector3 dir = forward * w + right * h;
  dir.y = 0;
  if (dir.sqrMagnitude() == 0) return engine::Vector3::zero();
  return dir.normalized() * m_character->Speed();
}

}  // namespace game
