#pragma once
// Small controllers written inline, so each test shows the state machine it drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animator_controller.h"

namespace anim_test {

inline std::shared_ptr<engine::AnimatorController> Make(const std::string& text) {
  std::string error;
  auto c = engine::AnimatorController::FromJson(nlohmann::ordered_json::parse(text), error);
  EXPECT_NE(c, nullptr) << error;
  return c;
}

inline std::string CharacterPath() { return std::string(HH_CONTENT_DIR) + "/anim/character.json"; }

}  // namespace anim_test
