#include "game/game/data_level.h"

namespace game {

bool DataLevel::IsValid() const { return game::IsValid(levelType); }

}  // namespace game
