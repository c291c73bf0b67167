#pragma once
// Animator controller assets named by their content path ("anim/character.json"), each read
// once and shared by every animator that uses it.
#include <memory>
#include <string>

#include "engine/anim/animator_controller.h"

namespace game {

class AnimatorControllers {
 public:
  /// The controller at `path` under the current content folder; null with `error` set when
  /// there is no content folder, the path leaves it, or the file does not load.
  static std::shared_ptr<const engine::AnimatorController> Load(const std::string& path, std::string& error);
};

}  // namespace game
