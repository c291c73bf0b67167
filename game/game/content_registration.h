#pragma once

namespace game {

/// Registers every component and data-asset type that content may name.
void RegisterGameContent();

}  // namespace game
