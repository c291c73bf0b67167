#pragma once
// The hunter's corridor: eight rays a frame straight ahead; what they meet first is shot
// with arrows on the attack frame.
#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "game/weapons/fov_data.h"
#include "game/weapons/weapon_base.h"

namespace game {

class SightCaster;

class RectangleFOVWeapon : public WeaponBase {
 public:
  static constexpr int RayCount = 8;                     ///< rays per sweep
  static constexpr float SemiCircleAngle = 180.0f;       ///< first fan ray angle, degrees
  static constexpr float TrianglesAngle = 25.714285f;    ///< step between fan rays, degrees
  static constexpr float ARROW_SPEED = 50.0f;            ///< units/s toward a victim
  static constexpr float SMASH_ARROW_SPEED = 200.0f;     ///< units/s toward a prop

  /// Validates the owner's record: std::invalid_argument when it is not a RectangleFOVData.
  explicit RectangleFOVWeapon(Character* owner);

  void OnUpdate() override;
  void OnAttackFrame() override;
  bool CanAttack() const override;
  bool HasTargetInRange() const override;
  void Renew() override;
  void CleanUp() override;

  /// Corridor width and length; the player's is 2 units longer.
  virtual engine::Vector2 Size() const;
  void Draw();
  void KillAllInRange();
  void Execute(Character* victim);
  virtual void DestroyBreakableObjects();
  /// Ray end points of a sweep in the view frame (bottom, top), RayCount pairs.
  void RayPoints(std::vector<std::pair<engine::Vector3, engine::Vector3>>& out) const;

  /// What the last sweep met and that still exists, looked up now.
  std::vector<Character*> Characters() const { return engine::Live(characters); }
  /// Whether Characters() would be non-empty, without making the list.
  bool HasCharacters() const { return engine::AnyLive(characters); }
  std::unordered_set<Character*> TargetedCharacters() const;
  /// Whether sweeps cast every ray (kept to check against), or only the rays passing near a
  /// collider that could be a target or a prop (the default: the same findings).
  static void SetCastEveryRay(bool on) { castEveryRay = on; }
  /// Rays left uncast since the start.
  static uint64_t SkippedRays() { return skippedRays; }
  std::map<engine::GameObject*, engine::Vector3> BreakableObjects() const;
  /// Whether BreakableObjects() would be non-empty, without making the map (asked every frame).
  bool HasBreakableObjects() const;

 private:
  void Init();
  /// One ray between two world points.
  void Raycast(engine::Vector3 from, engine::Vector3 to);
  void HandleObstructed(engine::GameObject* obstruct, engine::Vector3 hitPosition);
  bool CheckCharacter(engine::GameObject* object) const;
  /// Whether a ray meeting a part of the character (the root's, or none) first could make it a
  /// target of this sweep (a prop, tagged "Breakable", always may).
  bool MayBeTargetOrProp(const Character* c) const;
  void AddTarget(engine::GameObject* object);
  void ShootEmpty();
  engine::GameObject* SpawnArrow(bool resetScale);
  engine::Transform* Frame() const;

  const RectangleFOVData* dataRole = nullptr;
  // Kept from the sweep to the attack frame, which may come frames later: Refs.
  std::vector<engine::Ref<Character>> characters;
  std::vector<engine::Ref<Character>> targetedCharacters;
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Vector3>> breakableObjects;
  std::vector<std::pair<engine::GameObject*, engine::Vector3>> smashList_;  ///< within one attack frame only
  std::vector<engine::GameObject*> checkedObjects;  ///< a kept list: a few objects a sweep
  std::vector<std::pair<engine::Vector3, engine::Vector3>> rays;
  std::vector<std::pair<engine::Vector3, engine::Vector3>> worldRays;      ///< this sweep's, world
  std::vector<std::pair<engine::Vector3, engine::Vector3>> candidateBoxes;  ///< this sweep's
  /// Shared by every corridor (one sweeps at a time): lists the colliders about a sweep.
  static SightCaster& Caster();
  static inline bool castEveryRay = false;
  static inline uint64_t skippedRays = 0;
};

}  // namespace game
