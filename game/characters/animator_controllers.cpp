/*
 * Turns a content path into a shared controller, reading the file only until a load for that full
 * path succeeds. A content folder must already be open, since its root is the first half of the
 * cache key.
 */
#include "game/characters/animator_controllers.h"

#include <map>

#include "engine/content/content.h"

namespace game {

std::shared_ptr<const engine::AnimatorController> AnimatorControllers::Load(const std::string& path, std::string& error) {
  engine::ContentDatabase* db = engine::ContentDatabase::Current();
  if (!db) {
    error = "no content folder is open";
    return nullptr;
  }
  if (path.find("..") != std::string::npos) {
    error = "the path leaves the content folder";
    return nullptr;
  }
  // Keyed by the full path: tests and runs may open other content folders.
  static std::map<std::string, std::shared_ptr<const engine::AnimatorController>> loaded;
  std::string full = db->Root() + "/" + path;
  auto it = loaded.find(full);
  if (it != loaded.end()) return it->second;
  std::shared_ptr<const engine::AnimatorController> c = engine::AnimatorController::LoadFile(full, error);
  // A failed load is not remembered, so the next request tries the file again.
  if (c) loaded.emplace(full, c);
  return c;
}

}  // namespace game
