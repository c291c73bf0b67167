# The level, role and difficulty records. game/player_data includes this too (the records and
# the player data store need each other), so it must be safe to include twice.
include_guard(GLOBAL)
target_sources(hidehunt_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/data_level.cpp
  ${CMAKE_CURRENT_LIST_DIR}/level_difficulty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/role_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stats.cpp)
