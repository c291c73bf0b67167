#pragma once

namespace game {

/// Registers the hiding box, breakable props and navigation obstacles with the content reader.
void RegisterLevelObjectsContent();

}  // namespace game
