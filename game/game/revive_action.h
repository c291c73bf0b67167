/*
 * Varies PreStartAction at entry alone, inheriting its per-frame update and countdown fields.
 */
#pragma once
#include "game/game/pre_start_action.h"

namespace game {

class ReviveAction : public PreStartAction {
 public:
  using PreStartAction::PreStartAction;
  void OnEnter() override;
};

}  // namespace game
