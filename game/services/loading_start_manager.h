#pragma once
// The first scene's object: loads the main game scene and stays for the whole run. The
// loading bar and app-open ads join it with the screens and ad services.
#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace game {

class LoadingStartManager : public engine::Behaviour {
 public:
  void Start() override;
  float timeLoading = 5.0f;  ///< seconds the bar takes to reach 90 % [Limit: > 0]
  engine::AsyncOperationPtr loadSceneAsync;

  template <class V>
  void Fields(V& v) {
    v("timeLoading", timeLoading);
  }
};

}  // namespace game
