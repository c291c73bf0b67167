#pragma once
// Segment against segment in the plane, for laying screen-edge arrows out.
#include "engine/math/math.h"

namespace game {

class Intersection {
 public:
  /// True when segment p1–p2 meets segment p3–p4; `intersection` is then the meeting point
  /// (left untouched otherwise). Parallel segments never meet, even when they overlap.
  static bool IsLineIntersection(engine::Vector2 p1, engine::Vector2 p2, engine::Vector2 p3, engine::Vector2 p4,
                                 engine::Vector2& intersection);
};

}  // namespace game
