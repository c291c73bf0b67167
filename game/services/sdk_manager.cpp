/*
 * Keeps one pointer per service kind, filled by RegisterService and emptied by UnregisterService.
 * The registry owns none of them and deletes nothing, so a service has to unregister before it is
 * destroyed or its slot is left dangling.
 */
#include "game/services/sdk_manager.h"

namespace game {

SdkManager& SdkManager::Instance() {
  static SdkManager m;
  return m;
}

namespace {
template <class T>
void Fill(T*& slot, IVxService* service) {
  // A service of the wrong kind for its slot is ignored like a null one.
  if (!slot) slot = dynamic_cast<T*>(service);
}
// Only the service that holds the slot can empty it; one that came second and was ignored changes
// nothing when it unregisters.
template <class T>
void Clear(T*& slot, IVxService* service) {
  if (slot && static_cast<IVxService*>(slot) == service) slot = nullptr;
}
}  // namespace

void SdkManager::RegisterService(ServiceType type, IVxService* service) {
  if (!service) return;
  switch (type) {
    case ServiceType::ADVERTISEMENT: Fill(AdsManager, service); break;
    case ServiceType::BUBBLE_ADVERTISEMENT: Fill(BubbleAdManager, service); break;
    case ServiceType::MORE_GAME: Fill(MoreGamesManager, service); break;
    default: break;
  }
}

void SdkManager::UnregisterService(ServiceType type, IVxService* service) {
  switch (type) {
    case ServiceType::ADVERTISEMENT: Clear(AdsManager, service); break;
    case ServiceType::BUBBLE_ADVERTISEMENT: Clear(BubbleAdManager, service); break;
    case ServiceType::MORE_GAME: Clear(MoreGamesManager, service); break;
    default: break;
  }
}

}  // namespace game
