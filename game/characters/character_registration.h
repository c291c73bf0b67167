#pragma once
// Content types of the characters: the character itself and the engine components its
// templates carry.

namespace game {

/// Registers the character components with content (called by RegisterGameContent).
void RegisterCharacterContent();

}  // namespace game
