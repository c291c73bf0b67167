#include "game/services/loading_start_manager.h"

#include "engine/core/game_object.h"

namespace game {

void LoadingStartManager::Start() {
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  loadSceneAsync = engine::SceneManager::LoadSceneAsync(1, engine::LoadSceneMode::Single);
}

}  // namespace game
