#pragma once
// Entry point for advertising. The mediation stand-in comes later; this keeps the calls the
// game flow makes and answers "not shown" for interstitials.
#include <string>

#include "engine/core/component.h"

namespace game {

class AdManager : public engine::Behaviour {
 public:
  static AdManager* Instance();
  void Awake() override;
  void OnDestroy() override;

  void Init();
  void ShowBanner(int bannerId);
  /// Answers whether an interstitial was shown.
  bool ShowInterstitial(const std::string& placement, int interstitialId);

  bool initialised = false;
  bool bannerShown = false;

  template <class V>
  void Fields(V&) {}
};

}  // namespace game
