#pragma once
// One sight sweep's findings, for the checks that sweep the same view with the shapes near the
// viewer and with a physics-world ray for every ray and compare the two.
#include <vector>

#include "engine/core/game_object.h"
#include "game/characters/character.h"
#include "game/characters/field_of_view.h"

namespace game {

struct SweepRecord {
  std::vector<Character*> characters;
  std::vector<engine::GameObject*> props;
  std::vector<float> distances;  ///< each ray's hit distance
};

/// Sweeps `fov` once, answering its rays from the shapes (`shapes`) or through the physics world.
inline SweepRecord SweepWith(FieldOfView& fov, bool shapes) {
  FieldOfView::SetShapeRays(shapes);
  fov.DrawFieldOfView();
  SweepRecord s{fov.Characters(), {}, fov.HitDistances()};
  for (auto& p : fov.BreakableObjectsInView()) s.props.push_back(p.Get());
  return s;
}

}  // namespace game
