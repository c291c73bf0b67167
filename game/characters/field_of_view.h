#pragma once
// The view cone of a character armed with a cone weapon: a fan of rays from the view origin
// lists the enemies and breakable props each ray meets first, and a geometric test answers
// whether a circle lies inside the cone and its range (the weapons kill by that test).
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/physics/physics_types.h"
#include "game/weapons/fov_data.h"

namespace engine {
class GameObject;
class Mesh;
class MeshFilter;
class Transform;
}  // namespace engine

namespace game {

class Character;
class SightCaster;

class FieldOfView {
 public:
  /// `meshObject` is the viewer's view mesh object; without one the viewer's own transform is
  /// the cone's frame and a translucent child shows the cone.
  FieldOfView(Character* viewer, engine::GameObject* meshObject);
  ~FieldOfView();

  const ConeFOVData& Parameter() const { return parameter; }
  /// Stores the cone. A cone of fewer than 2 rays cannot spread its rays: std::invalid_argument.
  void SetParameter(const ConeFOVData& value);
  /// The cone length; the player's reaches 2 units farther.
  float ViewDistance() const;
  /// Angle of ray k in degrees from the frame's +x toward +z (90 = straight ahead).
  float RayAngle(int k) const;
  /// One sweep: fills Characters and BreakableObjectsInView and redraws the cone.
  void DrawFieldOfView();
  /// Whether anything draws the cones (on unless a host without a renderer says otherwise).
  /// While off, a sweep builds no fan mesh, and casts no rays at all when no collider that
  /// could be a target or a breakable prop lies within the cone's reach: the targets found
  /// are the same either way.
  static void SetConesDrawn(bool drawn) { conesDrawn = drawn; }
  static bool ConesDrawn() { return conesDrawn; }
  /// Whether the last sweep cast its rays.
  bool LastSweepCastRays() const { return lastSweepCastRays; }
  /// Whether sweeps answer their rays from the shapes near the viewer (on), or cast each one
  /// through the physics world as they used to (kept to check the two against each other).
  static void SetShapeRays(bool on) { shapeRays = on; }
  static bool ShapeRays() { return shapeRays; }
  /// How far each ray of the last sweep reached (the cone's length where it met nothing; only
  /// rays that could meet a candidate are cast while cones are not drawn).
  const std::vector<float>& HitDistances() const { return hitDistances; }
  /// Empties the drawn cone.
  void DeleteFieldOfView();
  bool IsInRange(engine::Vector3 point, float size) const;
  bool IsInRangeIgnoreDistance(engine::Vector3 point, float size) const;

  /// Enemies met by the last sweep (one per collider hit, so repeats are possible).
  std::vector<Character*> Characters() const { return engine::Live(characters); }
  /// Whether Characters() would be non-empty, without making the list.
  bool HasCharacters() const { return engine::AnyLive(characters); }
  /// "Breakable" objects met by the last sweep.
  const std::vector<engine::Ref<engine::GameObject>>& BreakableObjectsInView() const { return breakableObjectsInView; }
  /// The cone's frame: origin, right and forward.
  engine::Transform* Frame() const;
  std::shared_ptr<engine::Mesh> ViewMesh() const { return mesh; }

 private:
  void HandleObstructed(engine::GameObject* object);
  void AddTarget(engine::Transform* transform);
  bool IsTarget(const Character* target) const;
  /// Lists the boxes of the colliders within `reach` that a ray could see as a target or a
  /// breakable prop; false when there are none.
  bool FindCandidates(engine::Vector3 origin, float reach, int mask);
  /// The same list from the colliders the caster gathered.
  bool ListCandidates(const SightCaster& caster);
  /// Whether the collider's object is one a ray could see as a target or a breakable prop.
  bool IsCandidate(engine::GameObject* object) const;
  /// Whether the ray could meet one of the listed candidates.
  bool RayMayMeetCandidate(engine::Vector3 origin, engine::Vector3 dir, float reach) const;
  void BuildMesh(engine::Transform* frame);
  /// The rays' directions in the cone's frame, made once for the cone.
  const std::vector<engine::Vector3>& LocalRayDirections();

  Character* character;
  engine::Ref<engine::GameObject> meshObject;
  engine::Ref<engine::MeshFilter> meshFilter;
  std::shared_ptr<engine::Mesh> mesh;
  ConeFOVData parameter;
  /// Objects a sweep has already looked at: a handful, so a kept list beats a set that makes a
  /// node per object every frame.
  std::vector<engine::GameObject*> checkedObjects;
  std::vector<engine::Ref<engine::GameObject>> breakableObjectsInView;
  std::vector<engine::Ref<Character>> characters;  ///< read by the weapon in later frames
  std::vector<float> hitDistances;  ///< per ray, for the drawn cone
  std::vector<engine::Vector3> rayDirections;  ///< this sweep's, world
  std::vector<engine::Vector3> localRays;      ///< the cone's, in its frame
  float localRaysFov = 0;                      ///< the angle localRays were made for
  std::vector<engine::Vector3> vertices;
  std::vector<int> triangles;
  std::vector<engine::Bounds> candidateBounds;  ///< this sweep's, while cones are not drawn
  bool everyRayMayMeet = false;                 ///< a candidate's box was not known
  bool ownsMeshObject = false;
  bool lastSweepCastRays = false;
  /// Shared by every sweep (one runs at a time): its buffers grow once, not once a viewer.
  static SightCaster& Caster();
  static inline bool conesDrawn = true;
  static inline bool shapeRays = true;
};

}  // namespace game
