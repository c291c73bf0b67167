#pragma once

namespace game {

/// Registers the room's component and data-asset types with the content reader.
void RegisterHouseContent();

}  // namespace game
