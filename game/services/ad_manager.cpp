#include "game/services/ad_manager.h"

#include "engine/diag/event_log.h"

namespace game {
namespace {
AdManager* g_instance = nullptr;
}

AdManager* AdManager::Instance() { return g_instance; }
void AdManager::Awake() { g_instance = this; }
void AdManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}
void AdManager::Init() { initialised = true; }

void AdManager::ShowBanner(int) {
  if (!bannerShown) engine::EventLog::Emit("ad", {{"format", "banner"}, {"placement", "banner"}, {"status", "shown"}});
  bannerShown = true;
}

bool AdManager::ShowInterstitial(const std::string& placement, int) {
  engine::EventLog::Emit("ad", {{"format", "interstitial"}, {"placement", placement}, {"status", "not_ready"}});
  return false;
}

}  // namespace game
