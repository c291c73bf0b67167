#pragma once
// Receives the attack animation's hit moment on the model and hands it to the weapon of
// the character that owns the model.
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component.h"

namespace game {

class SkinChanger;
class Character;

class SkillAnimTrigger : public engine::Behaviour, public engine::AnimationEventReceiver {
 public:
  SkinChanger* SkinCharacter() const { return skinCharacter; }
  void SetSkinCharacter(SkinChanger* s) { skinCharacter = s; }

  void OnAnimationEvent(const std::string& name) override;
  /// Forwards to the owner's weapon, when it has one.
  void OnAttackFrame();

  SkinChanger* skinCharacter = nullptr;

 private:
  Character* Owner() const;
};

}  // namespace game
