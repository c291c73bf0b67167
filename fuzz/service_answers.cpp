// What the service servers answer, as a hostile or broken server could: the promotion list,
// the remote configuration, and an image or video creative. None may crash; every package
// name kept from a list must be fit for a file name and stay inside the creative cache.
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/net/file_cache.h"
#include "fuzz_support.h"
#include "game/services/creative_decoder.h"
#include "game/services/promotion_data.h"
#include "game/services/zarvo_remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  engine::LogCapture quiet;
  std::string error;
  if (auto list = game::ParsePromotion(bytes, &error)) {
    static engine::FileCache cache("/tmp/hh_fuzz_promo_cache");
    for (const auto& app : list->App) {
      if (!game::IsSafePackageName(app.PackageName)) std::abort();
      if (cache.PathOf(game::PromoImageFile(app)).empty() || cache.PathOf(game::PromoVideoFile(app)).empty()) std::abort();
      if (game::PromoVersionKey(app.PackageName).rfind("Promo.", 0) != 0) std::abort();
    }
  }
  std::map<std::string, std::string> values;
  game::ZarvoRemoteConfig::ParseValues(std::string(bytes), &values, &error);
  game::DecodeImage(bytes, &error);
  game::DecodeVideo(bytes, 4, 32, 32, &error);
  return 0;
}
