#pragma once

namespace game {

/// Registers hit points, the ragdoll and the blood effect with the content loader.
void RegisterHealthContent();

}  // namespace game
