#include "game/level_objects/intersection.h"

#include <algorithm>

namespace game {

bool Intersection::IsLineIntersection(engine::Vector2 p1, engine::Vector2 p2, engine::Vector2 p3, engine::Vector2 p4,
                                      engine::Vector2& intersection) {
  // Boxes first: most edge tests of an arrow fail here without any products.
  if (std::max(p1.x, p2.x) < std::min(p3.x, p4.x) || std::max(p3.x, p4.x) < std::min(p1.x, p2.x)) return false;
  if (std::max(p1.y, p2.y) < std::min(p3.y, p4.y) || std::max(p3.y, p4.y) < std::min(p1.y, p2.y)) return false;
  float d = (p2.y - p1.y) * (p3.x - p4.x) - (p2.x - p1.x) * (p3.y - p4.y);
  float s = (p1.x - p3.x) * (p3.y - p4.y) - (p1.y - p3.y) * (p3.x - p4.x);
  float t = (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
  // s/d and t/d are the fractions along each segment; both must lie in [0, 1].
  if (d > 0) {
    if (s < 0 || s > d || t < 0 || t > d) return false;
  } else {
    if (s > 0 || s < d || d == 0 || t > 0 || t < d) return false;
  }
  intersection = p1 + (p2 - p1) * (s / d);
  return true;
}

}  // namespace game
