#pragma once
// The animator parameters of characters, and the seam through which a character drives its
// animator. The parameter values are kept here as well, so game rules can read them back
// (and headless runs can follow them) whether or not an animator is attached.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/object.h"

namespace game {

/// Animator parameter names of characters and pets, spelled as the parameters.
enum class CharacterAction : int32_t {
  Attack = 0,
  Tremble = 1,
  Victory = 2,
  Run = 3,
  Idle = 4,
  Die = 5,
  Action = 6,
  Skill = 7,
  Taunt = 8,
  TauntOption = 9,
  Jumping = 10,
  Jump = 11,
  IsTauntAfterAttack = 12,
  RandomValue = 13,
  Cry = 14,
};

std::string_view CharacterActionName(CharacterAction a);

/// Parameter values set on one character's animator, by name or by the animator's hashed id.
class CharacterAnimator {
 public:
  CharacterAnimator();
  void SetBool(std::string_view name, bool v);
  void SetInteger(std::string_view name, int v);
  void SetInteger(int id, int v);
  void SetFloat(std::string_view name, float v);
  void SetFloat(int id, float v);
  void SetTrigger(std::string_view name);
  void SetBool(CharacterAction a, bool v) { SetBool(CharacterActionName(a), v); }
  void SetInteger(CharacterAction a, int v) { SetInteger(CharacterActionName(a), v); }
  void SetTrigger(CharacterAction a) { SetTrigger(CharacterActionName(a)); }
  /// Evaluates the animator at once (zero elapsed time).
  void Update(float deltaTime);

  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  float GetFloat(int id, float fallback = 0.0f) const;
  bool GetBool(CharacterAction a) const { return GetBool(CharacterActionName(a)); }
  /// How many times a trigger was fired.
  int TriggerCount(std::string_view name) const;
  /// Swaps the animator's controller (parameters of the same name and type keep their values).
  void SetController(std::shared_ptr<const engine::AnimatorController> controller);

  engine::Ref<engine::Animator> target;  ///< the model's animator, or none

 private:
  // A few ids a character, set many times a level: flat lists sized for every action up front,
  // so that setting one (a first attack, a first jump) allocates nothing in play.
  static constexpr size_t KEPT_IDS = 16;
  std::vector<std::pair<int, float>> values_;  ///< by hashed id
  std::vector<std::pair<int, int>> triggers_;  ///< by hashed id
};

}  // namespace game
