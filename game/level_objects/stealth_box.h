#pragma once
// The hiding box: the visible side of the stealth power-up. It rides on its user while open,
// drops over the user when the user stands still and lifts again when it moves.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/math/math.h"
#include "engine/nav/nav_mesh_obstacle.h"

namespace game {

class Character;

class StealthBox : public engine::Behaviour {
 public:
  /// Animator flag the user sits down with while the box covers it.
  static constexpr const char* SIT = "Sit";
  /// Extra height of the open box over the player's head, units.
  static constexpr float PLAYER_OPEN_RAISE = 0.5f;
  /// Extra height of the closed box over the player, units.
  static constexpr float PLAYER_CLOSED_RAISE = 0.1f;
  /// Eye-anchor height the authored positions are made for, units.
  static constexpr float EYE_HEIGHT = 2.8f;

  /// Spawns the box template from the pool at the character and puts it on it; nullptr when
  /// there is no character or no template (logged).
  static StealthBox* Equip(Character* character);

  /// Opens the box on `character`, growing it from nothing on the character's model.
  void Appear(Character* character);
  /// Drops the box over its user (only when open).
  void EnterStealthMode();
  /// Lifts the box off its user (only when closed).
  void DisableStealthMode();
  /// Lifts and shrinks the box, then gives it back to the pool (after 1.5 s).
  void Despawn();

  void Update() override;

  Character* User() const { return user.Get(); }
  bool IsInStealthMode() const { return isInStealthMode; }
  bool IsDespawning() const { return isDespawning; }

  engine::Vector3 stealthPosition{0, 0.9f, 0};  ///< local position when closed over the user, units
  engine::Vector3 normalPosition{0, 2.6f, 0};   ///< local position when open (carried), units
  float scaleOnStealth = 1.38f;                 ///< [Limit: > 0] uniform scale when closed
  float scaleOnNormal = 1.08f;                  ///< [Limit: > 0] uniform scale when open
  engine::NavMeshObstacle* navMeshObstacle = nullptr;  ///< on while closed; found on the box when unset

  template <class V>
  void Fields(V& v) {
    v("stealthPosition", stealthPosition);
    v("normalPosition", normalPosition);
    v("scaleOnStealth", scaleOnStealth);
    v("scaleOnNormal", scaleOnNormal);
  }

  void Awake() override;

 private:
  /// World height of the user's eye anchor above the authored one.
  float EyeOffset() const;
  bool UserIsPlayer() const;
  void SetObstacle(bool on);
  void SetSit(bool on);

  engine::Ref<Character> user;
  bool isInStealthMode = false;
  bool isDespawning = false;
};

}  // namespace game
