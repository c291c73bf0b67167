#pragma once
// The built-in action of each game state.
#include "game/game/game_action.h"
#include "game/game/lobby_action.h"
#include "game/game/choose_role_action.h"
#include "game/game/show_role_action.h"
#include "game/game/pre_start_action.h"
#include "game/game/ingame_action.h"
#include "game/game/endgame_action.h"
#include "game/game/revive_action.h"
