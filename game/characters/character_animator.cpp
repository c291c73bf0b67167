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

namespace {
void Store(std::map<std::string, float, std::less<>>& values, std::string_view name, float v) {
  auto it = values.find(name);
  if (it == values.end())
    values.emplace(std::string(name), v);
  else
    it->second = v;
}
}  // namespace

void CharacterAnimator::SetBool(std::string_view name, bool v) {
  Store(values_, name, v ? 1.0f : 0.0f);
  if (engine::Animator* a = target.Get()) a->SetBool(name, v);
}
void CharacterAnimator::SetInteger(std::string_view name, int v) {
  Store(values_, name, static_cast<float>(v));
  if (engine::Animator* a = target.Get()) a->SetInteger(name, v);
}
void CharacterAnimator::SetFloat(std::string_view name, float v) {
  Store(values_, name, v);
  if (engine::Animator* a = target.Get()) a->SetFloat(name, v);
}
void CharacterAnimator::SetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end())
    triggers_.emplace(std::string(name), 1);
  else
    ++it->second;
  if (engine::Animator* a = target.Get()) a->SetTrigger(name);
}
void CharacterAnimator::Update(float deltaTime) {
  if (engine::Animator* a = target.Get()) a->Update(deltaTime);
}

bool CharacterAnimator::GetBool(std::string_view name) const { return GetFloat(name) != 0.0f; }
int CharacterAnimator::GetInteger(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
float CharacterAnimator::GetFloat(std::string_view name, float fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}
int CharacterAnimator::TriggerCount(std::string_view name) const {
  auto it = triggers_.find(name);
  return it == triggers_.end() ? 0 : it->second;
}

}  // namespace game
