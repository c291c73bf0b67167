/*
 * Slides a handle between two ends at a speed independent of the frame rate and turns its position
 * into one of five multipliers.
 */
#include "game/ui/force_bar.h"

#include <algorithm>
#include <cmath>

namespace game {

int ForceBar::ValueAt(float position, float min, float max, const int (&v)[5]) {
  float zoneWidth = (max - min) / 5;
  // Negated so that a NaN width is caught along with a zero or reversed bar.
  if (!(zoneWidth > 0) || !std::isfinite(position)) return v[0];
  float z = std::floor(position / zoneWidth);
  // Clamped while still a float, as casting a huge value to int is undefined. On the default bar
  // 250 gives zone 2, value 6, and 500 gives 5, clamped to 4.
  int zone = z >= 4 ? 4 : z <= 0 ? 0 : static_cast<int>(z);
  return v[zone];
}

int ForceBar::GetValue() const { return ValueAt(handle ? handle->rect.anchoredPosition.x : 0, MinPosition, MaxPosition, values); }

void ForceBar::Restart() {
  running = true;
  dir_ = 1;
  if (handle) handle->rect.anchoredPosition.x = MinPosition;
}

void ForceBar::Step(float dt) {
  if (!running || !handle) return;
  float& x = handle->rect.anchoredPosition.x;
  x += dir_ * speed * dt;
  if (x >= MaxPosition) x = MaxPosition, dir_ = -1;
  if (x <= MinPosition) x = MinPosition, dir_ = 1;
}

}  // namespace game
