/*
 * Records each parameter under its hashed id, then passes it on to the animator when one is
 * attached. Bools, integers and floats share one float list, while triggers are counted in
 * another. Reads answer from these lists and never ask the animator, so they work the same without
 * one.
 */
#include "game/characters/character_animator.h"

#include <array>

namespace game {

std::string_view CharacterActionName(CharacterAction a) {
  // The enum value is the index here, so the order must follow CharacterAction: Jump is 11 and
  // reads "Jump". A negative value turns into a huge size_t and, like one past the end, gives an
  // empty name.
  static constexpr std::array<std::string_view, 15> NAMES{
      "Attack", "Tremble", "Victory",  "Run",  "Idle",   "Die",        "Action",           "Skill",
      "Taunt",  "TauntOption", "Jumping", "Jump", "IsTauntAfterAttack", "RandomValue", "Cry"};
  auto i = static_cast<size_t>(a);
  return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

using engine::Animator;

namespace {
template <class V>
V& Slot(std::vector<std::pair<int, V>>& list, int id) {
  for (auto& [k, v] : list)
    if (k == id) return v;
  // The reference may dangle once the list grows again, so callers use it within one statement.
  return list.emplace_back(id, V{}).second;
}
template <class V>
const V* Find(const std::vector<std::pair<int, V>>& list, int id) {
  for (auto& [k, v] : list)
    if (k == id) return &v;
  return nullptr;
}
}  // namespace

CharacterAnimator::CharacterAnimator() {
  values_.reserve(KEPT_IDS);
  triggers_.reserve(KEPT_IDS);
}

// By name where the animator has it, so its warnings name an unknown parameter.
void CharacterAnimator::SetBool(std::string_view name, bool v) {
  Slot(values_, Animator::StringToHash(name)) = v ? 1.0f : 0.0f;
  if (Animator* a = target.Get()) a->SetBool(name, v);
}
void CharacterAnimator::SetInteger(std::string_view name, int v) {
  // Kept as a float, so integers beyond 16,777,216 may read back rounded.
  Slot(values_, Animator::StringToHash(name)) = static_cast<float>(v);
  if (Animator* a = target.Get()) a->SetInteger(name, v);
}
void CharacterAnimator::SetFloat(std::string_view name, float v) {
  Slot(values_, Animator::StringToHash(name)) = v;
  if (Animator* a = target.Get()) a->SetFloat(name, v);
}
void CharacterAnimator::SetInteger(int id, int v) {
  Slot(values_, id) = static_cast<float>(v);
  if (Animator* a = target.Get()) a->SetInteger(id, v);
}
void CharacterAnimator::SetFloat(int id, float v) {
  Slot(values_, id) = v;
  if (Animator* a = target.Get()) a->SetFloat(id, v);
}
void CharacterAnimator::SetTrigger(std::string_view name) {
  ++Slot(triggers_, Animator::StringToHash(name));
  if (Animator* a = target.Get()) a->SetTrigger(name);
}
void CharacterAnimator::SetController(std::shared_ptr<const engine::AnimatorController> controller) {
  // With no animator attached the controller is dropped, not kept for a later target.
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
  const float* v = Find(values_, id);
  // A parameter set to zero answers zero; the fallback is for ids never set.
  return v ? *v : fallback;
}
int CharacterAnimator::TriggerCount(std::string_view name) const {
  const int* n = Find(triggers_, Animator::StringToHash(name));
  return n ? *n : 0;
}

}  // namespace game
