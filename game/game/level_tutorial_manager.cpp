#include "game/game/level_tutorial_manager.h"

#include <utility>

#include "engine/core/transform.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"

namespace game {

void LevelTutorialManager::Start() {
  // Forced before the level announces itself, so the role popup is never offered.
  isForcePlayerRole = true;
  playerRole = tutorialPlayerRole;
  if (playerRole == Role::Monster) playerWeaponIndex = 0;
  LevelManager::Start();
}

void LevelTutorialManager::StartLevel() {
  LevelManager::StartLevel();
  Character* me = Player();
  if (!me) return;
  me->transform()->set_rotation(engine::Quaternion::identity());
  // With a camera rig the start-of-level move hands the player its first-person view when
  // it ends (and frees it to walk); switching now would skip that move and leave the rig's
  // view out of step with the player's. Without a rig, switch at once.
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->mainCamera) me->SetPerspective(Perspective::FirstPerson);
}

void LevelTutorialManager::SpawnCharacters(Role role) {
  LevelManager::SpawnCharacters(role);
  Character* me = Player();
  if (!me || characterPositions.empty()) return;
  const engine::Vector3 first = characterPositions.front().Position();
  // Whoever was put on the first spawn gives it to the player: at most one swap.
  for (size_t i = 1; i < characters.size(); ++i) {
    Character* c = characters[i].Get();
    if (!c) continue;
    engine::Vector3 at = c->transform()->position();
    // Sampling onto the mesh may lift a spawn a little: compare on the floor plane.
    float dx = at.x - first.x, dz = at.z - first.z;
    if (dx * dx + dz * dz > FIRST_SPAWN_REACH * FIRST_SPAWN_REACH) continue;
    engine::Vector3 mine = me->transform()->position();
    engine::Quaternion myRot = me->transform()->rotation(), theirRot = c->transform()->rotation();
    me->SetPosition(at);
    me->transform()->set_rotation(theirRot);
    c->SetPosition(mine);
    c->transform()->set_rotation(myRot);
    std::swap(characters[0], characters[i]);
    break;
  }
}

}  // namespace game
