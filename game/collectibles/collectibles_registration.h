#pragma once

namespace game {

/// Registers the pick-up components, spawners and the parameter asset with the content loader.
void RegisterCollectiblesContent();

}  // namespace game
