/*
 * Registers three component types with content, giving the two engine ones readers that fill a
 * component from its template.
 */
#include "game/characters/character_registration.h"

#include "engine/content/content.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "game/characters/character.h"

namespace game {

void RegisterCharacterContent() {
  using engine::ComponentRegistry;
  // An existing "Character" registration is kept, while the two engine types are registered on
  // every call.
  if (!ComponentRegistry::Find("Character")) ComponentRegistry::Register<Character>("Character");
  ComponentRegistry::Register<engine::CharacterController>(
      "CharacterController", [](engine::CharacterController& c, engine::ContentReader& r) {
        // These three go through setters, so the locals start from the current values; whatever
        // the reader leaves untouched is written back unchanged.
        float radius = c.radius(), height = c.height();
        engine::Vector3 center = c.center();
        r("radius", radius);
        r("height", height);
        r("center", center);
        r("slopeLimit", c.slopeLimit);
        r("stepOffset", c.stepOffset);
        r("skinWidth", c.skinWidth);
        c.set_radius(radius);
        c.set_height(height);
        c.set_center(center);
      });
  ComponentRegistry::Register<engine::NavMeshAgent>("NavMeshAgent", [](engine::NavMeshAgent& a, engine::ContentReader& r) {
    r("speed", a.speed);
    r("acceleration", a.acceleration);
    r("angularSpeed", a.angularSpeed);
    r("radius", a.radius);
    r("height", a.height);
    r("stoppingDistance", a.stoppingDistance);
    std::string avoidance;
    r("obstacleAvoidanceType", avoidance);
    // An empty name skips the lookup and keeps the agent's avoidance type; an unknown name is
    // reported as a content error.
    if (!avoidance.empty() && !engine::ObstacleAvoidanceTypeFromName(avoidance, a.obstacleAvoidanceType))
      r.Error("NavMeshAgent.obstacleAvoidanceType",
              "'" + avoidance + "' is none of None, LowQuality, MedQuality, GoodQuality, HighQuality");
  });
}

}  // namespace game
