#pragma once
// Animator parameter ids of the character actions, hashed once and cached.
#include <map>

#include "engine/anim/animator.h"
#include "game/characters/character_animator.h"

namespace game {

class CharacterAnimatorHashedKey {
 public:
  static int ToAnimatorHashedKey(CharacterAction action) {
    static std::map<CharacterAction, int> cache;
    auto it = cache.find(action);
    if (it != cache.end()) return it->second;
    int id = engine::Animator::StringToHash(CharacterActionName(action));
    cache.emplace(action, id);
    return id;
  }
};

}  // namespace game
