#include "game/characters/character_animator.h"

#include <array>

namespace game {

std::string_view CharacterActionName(CharacterAction a) {
  static constexpr std::array<std::string_view, 15> NAMES{
      "Attack", "Tremble", "Victory",  "Run",  "Idle",   "Die",        "Action",           "Skill",
      "Taunt",  "TauntOption", "Jumping", "Jump", "IsTauntAfterAttack", "RandomValue", "Cry"};
  auto i = static_cast<size_t>(a);
  return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

using engine::Animator;

// By name where the animator has it, so its warnings name an unknown parameter.
void CharacterAnimator::SetBool(std::string_view name, bool v) {
  values_[Animator::StringToHash(name)] = v ? 1.0f : 0.0f;
  if (Animator* a = target.Get()) a->SetBool(name, v);
}
void CharacterAnimator::SetInteger(std::string_view name, int v) {
  values_[Animator::StringToHash(name)] = static_cast<float>(v);
  if (Animator* a = target.Get()) a->SetInteger(name, v);
}
void CharacterAnimator::SetFloat(std::string_view name, float v) {
  values_[Animator::StringToHash(name)] = v;
  if (Animator* a = target.Get()) a->SetFloat(name, v);
}
void CharacterAnimator::SetInteger(int id, int v) {
  values_[id] = static_cast<float>(v);
  if (Animator* a = target.Get()) a->SetInteger(id, v);
}
void CharacterAnimator::SetFloat(int id, float v) {
  values_[id] = v;
  if (Animator* a = target.Get()) a->SetFloat(id, v);
}
void CharacterAnimator::SetTrigger(std::string_view name) {
  ++triggers_[Animator::StringToHash(name)];
  if (Animator* a = target.Get()) a->SetTrigger(name);
}
void CharacterAnimator::SetController(std::shared_ptr<const engine::AnimatorController> controller) {
  if (Animator* a = target.Get()) a->set_runtimeAnimatorController(std::move(controller));
}
void CharacterAnimator::Update(float deltaTime) {
  if (engine::Animator* a = target.Get()) a->Update(deltaTime);
}

bool CharacterAnimator::GetBool(std::string_view name) const { return GetFloat(name) != 0.0f; }
int CharacterAnimator::GetInteger(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
float CharacterAnimator::GetFloat(std::string_view name, float fallback) const {
  return GetFloat(Animator::StringToHash(name), fallback);
}
float CharacterAnimator::GetFloat(int id, float fallback) const {
  auto it = values_.find(id);
  return it == values_.end() ? fallback : it->second;
}
int CharacterAnimator::TriggerCount(std::string_view name) const {
  auto it = triggers_.find(Animator::StringToHash(name));
  return it == triggers_.end() ? 0 : it->second;
}

}  // namespace game
