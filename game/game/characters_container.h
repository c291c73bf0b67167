#pragma once
// Hands out characters: the persistent player and the level's computer-controlled ones.
#include <vector>

#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "game/game/game_types.h"

namespace game {

class Character;

class CharactersContainer {
 public:
  /// Creates the persistent player from the first template, marks it and deactivates it.
  explicit CharactersContainer(const std::vector<const engine::Prefab*>& templates);

  Character* player() const { return player_.Get(); }
  /// A new character made from the first template.
  Character* SpawnCharacter() const;
  /// The template for a role; the chosen index is returned in `templateIndex`.
  const engine::Prefab* GetTemplate(Role role, int& templateIndex, bool isPlayer) const;
  /// A character of that role's template from the object pool, active, detached.
  Character* GetCharacter(Role role, bool isPlayer) const;
  /// The persistent player, or one for reuse / a new one.
  Character* GetCharacter(bool isPlayer);
  void ReturnCharacter(Character* character) const;

  std::vector<engine::Ref<Character>> availableCharacters;

 private:
  const std::vector<const engine::Prefab*>& templates_;
  engine::Ref<Character> player_;
};

}  // namespace game
