/*
 * Moves a hint hand along its waypoints in a loop until the stick moves; Enable starts it and
 * Update advances it.
 */
#include "game/ui/tut_hand.h"

#include <cmath>

namespace game {

void TutHand::Enable() {
  time_ = 0;
  if (transHands) transHands->SetActive(true);
  Place();
}

void TutHand::Disable() {
  if (transHands) transHands->SetActive(false);
  time_ = 0;  // rewound, as a later Enable expects
}

void TutHand::Update(float dt, engine::Vector2 stick) {
  if (!IsActive()) return;
  // Once hidden here, the hand stays away until Enable, since Update returns early for an inactive
  // one.
  if (stick.x != 0 || stick.y != 0) {
    transHands->SetActive(false);
    return;
  }
  // Wraps the time into the range below duration, which must be above zero.
  time_ = std::fmod(time_ + dt, duration);
  Place();
}

void TutHand::Place() {
  if (!transHands || listTransPoint.empty()) return;
  if (listTransPoint.size() == 1) {
    transHands->rect.anchoredPosition = listTransPoint[0];
    return;
  }
  // Linear path: equal time per unit of length.
  float total = 0;
  for (size_t i = 1; i < listTransPoint.size(); ++i) total += (listTransPoint[i] - listTransPoint[i - 1]).magnitude();
  // With segments of 100 and 300, one second of two gives 200: past the first segment and a third
  // along the second.
  float at = total * (time_ / duration);
  for (size_t i = 1; i < listTransPoint.size(); ++i) {
    float seg = (listTransPoint[i] - listTransPoint[i - 1]).magnitude();
    // The last segment also takes what rounding leaves over, so a position is always set.
    if (at <= seg || i + 1 == listTransPoint.size()) {
      float t = seg > 0 ? std::fmin(at / seg, 1.0f) : 1.0f;
      transHands->rect.anchoredPosition = engine::Vector2::Lerp(listTransPoint[i - 1], listTransPoint[i], t);
      return;
    }
    at -= seg;
  }
}

}  // namespace game
