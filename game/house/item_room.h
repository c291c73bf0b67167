#pragma once
// An upgradable piece of the room. Each kind answers its highest level and shows the look of a
// level; the stored levels themselves live in HouseSystemData.
#include "engine/core/component.h"

namespace game {

class ItemRoom : public engine::Behaviour {
 public:
  virtual int GetMaxLevel() const = 0;
  virtual void SetLevel(int level) = 0;
  /// The level whose look is shown (for the pieces that keep none, the last one set).
  int ShownLevel() const { return shownLevel_; }

 protected:
  int shownLevel_ = 0;
};

}  // namespace game
