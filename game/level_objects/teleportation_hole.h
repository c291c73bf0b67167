#pragma once
// One of a pair of holes: a character that steps into its mouth is swallowed and thrown out
// of the partner hole. Travellers are ignored by every hole until they have landed and for a
// short cool-down after, so a character thrown out is never swallowed again at once. The
// travellers are cleared with the level, so none of the next level's is stuck "in transit".
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"

namespace game {

class Character;

class TeleportationHole : public engine::Behaviour {
 public:
  static constexpr float LIT_OPEN_TIME = 0.5f;
  /// Seconds after landing during which no hole takes the character again.
  static constexpr float COOL_DOWN = 1.0f;
  /// How far below the mouth a traveller sinks, units.
  static constexpr float SINK_DEPTH = 2.5f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  TeleportationHole* ConnectedHole() const { return connectedHole; }
  /// Sends `teleporter` out of this hole, coming from `teleportedFrom` (the entry hole's centre).
  void Teleport(Character* teleporter, engine::Vector3 teleportedFrom);
  /// Whether the mouth takes a character at `position` (its height ignored).
  bool InMouth(engine::Vector3 position) const;
  engine::Vector3 Centre() const;
  engine::Vector3 ExitPoint() const;

  /// Characters travelling through any hole now.
  static bool IsTeleporting(const Character* c);
  static bool IsCoolingDown(const Character* c);
  static size_t TeleportingCount();
  /// Forgets every traveller and cool-down (the level unloads).
  static void ClearTransit();

  TeleportationHole* connectedHole = nullptr;
  engine::Transform* positionAfterTeleportation = nullptr;  ///< landing point; 2 units in front when unset
  engine::Collider* portalCollider = nullptr;  ///< its bounds are the mouth; `mouthSize` around the centre when unset
  engine::Transform* holeCenter = nullptr;     ///< the hole's own position when unset
  engine::Vector3 mouthSize{1.2f, 1.0f, 1.2f};
  engine::ParticleSystem* swallowFX = nullptr;  ///< burst at the mouth when someone goes in or out; made when unset
  bool buildModel = true;

  template <class V>
  void Fields(V& v) {
    v("connectedHole", connectedHole);
    v("positionAfterTeleportation", positionAfterTeleportation);
    v("portalCollider", portalCollider);
    v("holeCenter", holeCenter);
    v("mouthSize", mouthSize);
    v("swallowFX", swallowFX);
    v("buildModel", buildModel);
  }

 private:
  void BuildModel();
  void Burst();
  static void Landed(Character* c);

  engine::LiveList<Character> characters_;  ///< the level's, walked every frame: kept between frames
};

}  // namespace game
