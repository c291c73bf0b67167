/*
 * Drives the movement stick from the positions of the level's characters. Each Steer call picks
 * the nearest living opponent, turns the direction towards or away from it into camera-relative
 * stick axes and feeds those. lastPosition_ carries the player's place to the next call, where
 * hardly any movement is taken as being cornered.
 */
#include "game/game/autoplay_steering.h"

#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "game/characters/camera_controller.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"

namespace game {

void AutoplaySteering::Steer() {
  GameManager* gm = GameManager::Instance;
  LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
  Character* me = level ? level->Player() : nullptr;
  if (!me || !me->IsAlive() || !gm->mainCamera) return;
  bool hunting = me->GetRole() == Role::Monster;
  engine::Vector3 p = me->transform()->position();
  Character* nearest = nullptr;
  float best = 1e30f;
  for (const engine::Ref<Character>& ref : level->characters) {  // read only: no list to make
    Character* c = ref.Get();
    if (!c || c == me || !c->IsAlive()) continue;
    // Skips the player's own side: a monster looks for non-monsters, anyone else for monsters.
    if ((c->GetRole() == Role::Monster) == hunting) continue;
    float d = (c->transform()->position() - p).sqrMagnitude();
    if (d < best) best = d, nearest = c;
  }
  engine::Vector2 stick;
  if (nearest) {
    engine::Vector3 dir = nearest->transform()->position() - p;
    dir.y = 0;
    if (!hunting) dir = -dir;
    engine::Transform* cam = gm->mainCamera->transform();
    engine::Vector3 f = cam->forward(), r = cam->right();
    // Flattened so that camera pitch does not shorten the stick; a heading along camera right
    // gives (1, 0).
    f.y = r.y = 0;
    dir = dir.normalized();
    stick = {engine::Vector3::Dot(dir, r.normalized()), engine::Vector3::Dot(dir, f.normalized())};
    // A chased human that has been cornered turns along the wall.
    if (!hunting && (p - lastPosition_).sqrMagnitude() < 1e-4f) stick = {stick.y, -stick.x};
  }
  lastPosition_ = p;
  engine::Input::FeedJoystick("Movement", stick);
}

}  // namespace game
