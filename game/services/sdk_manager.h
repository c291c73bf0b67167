#pragma once
// The registry of services, one per kind; the first registration of a kind wins.
#include "game/services/i_ads_manager.h"

namespace game {

class SdkManager {
 public:
  static SdkManager& Instance();
  void RegisterService(ServiceType type, IVxService* service);
  void UnregisterService(ServiceType type, IVxService* service);

  IAdsManager* AdsManager = nullptr;
  IBubbleAdManager* BubbleAdManager = nullptr;
  IMoreGamesManager* MoreGamesManager = nullptr;
};

}  // namespace game
