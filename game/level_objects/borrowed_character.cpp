/*
 * Answers whether the game is in play and hands pooled characters back, reaching everything
 * through the GameManager and tolerating its absence.
 */
#include "game/level_objects/borrowed_character.h"

#include "game/characters/character.h"
#include "game/game/characters_container.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

FSMState* InGameState() {
  GameManager* gm = GameManager::Instance;
  return gm && gm->GameStateController() ? gm->GameStateController()->inGameState : nullptr;
}

bool InPlay() {
  GameManager* gm = GameManager::Instance;
  return gm && gm->GameStateController() && gm->GameStateController()->CurrentGameState() == GameState::IN_GAME;
}

void ReturnBorrowedCharacter(engine::Ref<Character>& character) {
  GameManager* gm = GameManager::Instance;
  if (Character* c = character.Get()) {
    // The transform is ended while the character is still held, before the pool can lend it out
    // again.
    c->EndReTransform();
    if (gm && gm->CharacterPool()) gm->CharacterPool()->ReturnCharacter(c);
  }
  // Cleared even when there was no character or no pool.
  character.Reset();
}

}  // namespace game
