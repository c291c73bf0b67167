#include "game/characters/camera_controller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/renderers.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/characters/character_parts.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/ui/ui_controller.h"

namespace game {
namespace {

constexpr size_t KEPT_RENDERERS = 32;  // a figure's meshes: body, hat, weapon, their parts

// Eye-anchor pitch in (-180, 180] so the scripted pitch adds the intended way.
engine::Quaternion ViewFrom(engine::Vector3 e, float extraPitch) {
  return engine::Quaternion::Euler(e.x + extraPitch, e.y, e.z);
}

}  // namespace

float CameraController::BoomLength(float eyeHeight) const { return std::max(eyeHeight - 2.8f, 1.2f) + cameraOffset; }

engine::Transform* CameraController::Eye() const {
  if (!engine::Exists(target)) return nullptr;
  if (target->perspectiveCamera) return target->perspectiveCamera->transform();
  return target->transform();
}

void CameraController::SetTargetFollow(Character* character) {
  if (character != target) ShowTargetFigure();
  target = character;
  // Sized as a target is given (the level's start), not as the camera first comes close in play.
  figureRenderers_.reserve(KEPT_RENDERERS);
  hiddenFigure_.reserve(KEPT_RENDERERS);
}

void CameraController::SetFollow(bool isFollow) {
  if (isFollow && !engine::Exists(target)) {
    engine::Log::Error("isFollow is set to true but there is no target is set! SetTargetFollow must be called first!");
  }
  isFollowing = isFollow;
  if (isFollow && engine::Exists(target)) {
    LateUpdate();
    SetGroundHeight();
  }
}

void CameraController::SetGroundHeight() {
  if (!engine::Exists(target)) return;
  engine::Vector3 p = target->transform()->position();
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(p, engine::Vector3::down(), hit, 3.0f, 1 << 0))
    groundY = hit.point.y;
  else
    groundY = p.y;
}

void CameraController::MoveAudioListener() {
  if (engine::Exists(target) && audioListener) audioListener->set_position(target->transform()->position());
}

void CameraController::LateUpdate() {
  // While the next level loads, the one being left has no say over the camera (its result
  // is already spent): following picks up again when the new level starts.
  const bool loading = GameManager::Instance && GameManager::Instance->IsLevelLoading();
  if (!engine::Exists(target) || !isFollowing || loading) {
    ShowTargetFigure();
    return;
  }
  bool thirdPerson = target->perspectiveCamera && target->perspectiveCamera->perspective == Perspective::ThirdPerson;
  if (thirdPerson || forceThirdPersonCamera) {
    ThirdPersonFollow();
    ShowTargetFigure();
  } else {
    FirstPersonFollow();
    UpdateTargetFigure();
  }
}

void CameraController::UpdateTargetFigure() {
  // The figure's size is its height; the distance is to its upright axis, feet to top.
  float size = target->characterController ? target->characterController->height() : 2.0f;
  engine::Vector3 feet = target->transform()->position();
  engine::Vector3 cam = transform()->position();
  engine::Vector3 nearest{feet.x, feet.y + std::clamp(cam.y - feet.y, 0.0f, size), feet.z};
  if ((cam - nearest).magnitude() >= size) {
    ShowTargetFigure();
    return;
  }
  // Looked up every frame while close, so a hat or weapon taken up meanwhile hides too.
  engine::Transform* fov = target->fovMeshObject ? target->fovMeshObject->transform() : nullptr;
  figureRenderers_.clear();
  target->gameObject()->CollectInChildren(figureRenderers_, true);
  for (engine::MeshRenderer* r : figureRenderers_) {
    if (r->shadowsOnly) continue;
    bool onTheGround = false;  // the view mesh shows where the figure looks, not the figure
    for (engine::Transform* t = r->transform(); t && fov && !onTheGround; t = t->parent()) onTheGround = t == fov;
    if (onTheGround) continue;
    r->shadowsOnly = true;
    hiddenFigure_.emplace_back(r);
  }
}

void CameraController::ShowTargetFigure() {
  for (auto& ref : hiddenFigure_)
    if (engine::MeshRenderer* r = ref.Get()) r->shadowsOnly = false;
  hiddenFigure_.clear();
}

void CameraController::FirstPersonFollow() {
  state = CameraState::FirstPerson;
  engine::Transform* eye = Eye();
  engine::Transform* cam = transform();
  engine::Vector3 eyePos = eye->position();
  float boom = BoomLength(eyePos.y);
  engine::Vector3 forward = cam->forward();
  engine::RaycastHit hit;
  int mask = engine::LayerMask::GetMask({"Default", "Obstacle"});
  if (engine::Physics::Raycast(eyePos, -forward, hit, boom + 1.0f, mask))
    cam->set_position(hit.point + forward);  // one unit in front of the obstacle
  else
    cam->set_position(eyePos - forward * boom);
}

void CameraController::ThirdPersonFollow() {
  LevelManager* level = GameManager::Instance ? GameManager::Instance->CurrentLevelManager() : nullptr;
  if (level && level->Result() != LevelResult::NotDecided) {
    PullOut();
  } else if (level && level->playerRole == Role::Monster &&
             (target->GetZombieState() == ZombieState::Transforming || state == CameraState::ThirdPerson_MovingIn)) {
    // A monster player watches itself rise; where it does not rise (a tutorial skips the
    // countdown), it gets the start-of-level move like any player.
    ZombieStartView();
  } else if (GameManager::Instance &&
             (GameManager::Instance->GameStateController()->CurrentGameState() == GameState::PRE_START_GAME ||
              // A tutorial leaves the pre-start state in the frame it entered it, before the
              // rig's first follow: its start move plays in the first frames of play instead.
              (GameManager::Instance->GetDataLevel().levelType == LevelType::Tutorial &&
               GameManager::Instance->GameStateController()->CurrentGameState() == GameState::IN_GAME))) {
    StartOfLevelMove();
  } else {
    GameState s = GameManager::Instance ? GameManager::Instance->GameStateController()->CurrentGameState()
                                        : GameState::LOBBY;
    engine::Log::Error("Something's not right\n" + std::string(GameStateName(s)));
  }
}

void CameraController::PullOut() {
  if (state == CameraState::ThirdPerson_MovingOut) return;
  state = CameraState::ThirdPerson_MovingOut;
  engine::Vector3 goal = target->transform()->position() + positionOffsetIngame;
  goal.y = groundY + positionOffsetIngame.y;
  goal.z -= 3.0f;
  engine::Tweens::Rotate(transform(), {60, 0, 0}, 0.1f);
  engine::Tweens::Move(transform(), goal, 1.0f).SetEase(engine::Ease::OutQuint);
}

void CameraController::ZombieStartView() {
  if (target->GetZombieState() != ZombieState::Transforming || state == CameraState::ThirdPerson_MovingIn) return;
  engine::Transform* eye = Eye();
  engine::Vector3 e = eye->eulerAngles();
  engine::Vector3 eyePos = eye->position();
  engine::Quaternion view = ViewFrom(e, defaultPitch);
  engine::Vector3 goal = eyePos - (view * engine::Vector3::forward()) * BoomLength(eyePos.y);
  state = CameraState::ThirdPerson_MovingIn;
  engine::Tweens::Move(transform(), goal, 2.7f);
  engine::Tweens::RotateQuaternion(transform(), view, 1.5f).SetEase(engine::Ease::OutQuad);
  target->SetCanMove(false);
}

void CameraController::StartOfLevelMove() {
  if (state == CameraState::ThirdPerson_MovingIn) return;
  target->SetCanMove(false);
  engine::Transform* eye = Eye();
  engine::Vector3 e = eye->eulerAngles();
  engine::Vector3 eyePos = eye->position();
  engine::Quaternion view = ViewFrom(e, defaultPitch);
  engine::Vector3 goal = eyePos - (view * engine::Vector3::forward()) * BoomLength(eyePos.y);
  forceThirdPersonCamera = true;
  state = CameraState::ThirdPerson_MovingIn;
  target->transform()->set_rotation(engine::Quaternion::identity());
  engine::Transform* cam = transform();
  engine::Vector3 toGoal = goal - cam->position();
  if (toGoal.sqrMagnitude() > 1e-6f) engine::Tweens::RotateQuaternion(cam, engine::Quaternion::LookRotation(toGoal), 0.5f);
  engine::Tweens::RotateQuaternion(cam, view, 0.9f).SetDelay(0.5f).SetEase(engine::Ease::OutQuad);
  engine::Ref<Character> who(target);
  engine::Ref<CameraController> self(this);
  engine::Tweens::Move(cam, goal, 1.4f).SetEase(engine::Ease::OutQuart).OnComplete([self, who] {
    if (CameraController* rig = self.Get()) rig->forceThirdPersonCamera = false;
    if (Character* c = who.Get()) c->SetCanMove(true);
    if (GameManager::Instance && GameManager::Instance->uiController)
      GameManager::Instance->uiController->ActiveTutHand(true);
  });
  engine::Tweens::DelayedCall(0.8f, [who] {
    if (Character* c = who.Get()) c->SetPerspective(Perspective::FirstPerson);
  }, false);
}

void CameraController::SetupCameraInLobby(LevelManager* levelManager, std::function<void()> done) {
  SetFollow(false);
  engine::Transform* map = levelManager ? levelManager->mapCamera : nullptr;
  if (!map) {
    if (done) done();
    return;
  }
  cameraPosition = map->position();
  engine::Tweens::Move(transform(), cameraPosition, 1.0f).OnComplete([done] {
    if (done) done();
  });
  engine::Tweens::Rotate(transform(), map->eulerAngles(), 1.0f);
}

}  // namespace game
