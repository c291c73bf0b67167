#pragma once
// The tutorial level's controller: the player's role is set by the scene (no role popup, no
// draw), the player looks in first person, and it starts at the scene's first spawn.
#include "game/game/level_manager.h"

namespace game {

class LevelTutorialManager : public LevelManager {
 public:
  void Start() override;
  void StartLevel() override;
  void SpawnCharacters(Role playerRole) override;

  /// Distance within which a character counts as standing on the first spawn, units.
  static constexpr float FIRST_SPAWN_REACH = 0.1f;

  Role tutorialPlayerRole = Role::Human;

  template <class V>
  void Fields(V& v) {
    LevelManager::Fields(v);
    v("tutorialPlayerRole", tutorialPlayerRole);
  }
};

}  // namespace game
