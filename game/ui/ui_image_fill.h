#pragma once
// A filled image that eases to each new value instead of jumping.
#include "engine/ui/widget.h"

namespace game {

class UIImageFill {
 public:
  void Bind(engine::Widget& img) { image = &img; }
  /// Clamps to 0..1; a change under 0.01 is ignored; otherwise eases (cubic in-out) to it over
  /// `valueChangeTime` seconds, or sets it at once when that is 0 or the fill is not a number.
  void SetValue(float percent, float valueChangeTime);
  /// Advances the running animation.
  void Step(float dt);

  engine::Widget* image = nullptr;
  float value = 0;

 private:
  float from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
  bool running_ = false;
};

}  // namespace game
