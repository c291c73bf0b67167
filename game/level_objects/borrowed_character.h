#pragma once
// What the level's performers (ambushers, teasers) share: the game's play state their own
// machines hang from, and handing a character borrowed from the pool back.
#include "engine/core/object.h"

namespace game {

class Character;
class FSMState;

/// The running game's in-game state, or null without a game.
FSMState* InGameState();
/// True while the game is in play.
bool InPlay();
/// Ends the borrowed character's interrupted transform and gives it back to the pool; the
/// handle is cleared.
void ReturnBorrowedCharacter(engine::Ref<Character>& character);

}  // namespace game
