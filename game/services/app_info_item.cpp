/*
 * Fills one promotion card and keeps its creative cached by version. LoadInfo writes the texts,
 * hides the parts and calls LoadData, which picks the image or the video path. Either path
 * compares the stored version first, then takes the creative from memory, from the file cache or
 * from the network. Both end in ShowContent, which reveals the parts and sets the state to
 * Playing; from then on Update steps through a video's frames. A generation counter raised by
 * LoadInfo and Hide lets a late download answer be recognised and dropped.
 */
#include "game/services/app_info_item.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/device/url_opener.h"
#include "engine/net/file_cache.h"
#include "engine/net/http.h"
#include "engine/render/texture.h"
#include "engine/storage/player_prefs.h"
#include "engine/ui/widget.h"
#include "game/services/more_game_panel.h"

namespace game {
namespace {

engine::FileCache Cache() { return engine::FileCache(engine::FileCache::DataFolder() + "/AppPromotion"); }

// Decoded creatives of this run by file and version: a new draw of the cards shows them again
// without decoding the file again. A handful at most, the oldest let go first.
struct Decoded {
  std::string key;
  std::shared_ptr<engine::Texture2D> image;
  std::shared_ptr<DecodedVideo> video;
};
// One list shared by all cards, made on first use.
std::vector<Decoded>& Memory() {
  static std::vector<Decoded> m;
  return m;
}
constexpr size_t MEMORY_ENTRIES = 6;
// The version is part of the key, so a creative replaced under the same file name misses the old
// entry: version 3 ends in "#3", version 4 in "#4".
std::string MemoryKey(const std::string& file, int version) {
  return engine::FileCache::DataFolder() + "/" + file + "#" + std::to_string(version);
}
// The pointer leads into the shared vector and holds only until the next Remember, which may erase
// or reallocate. Callers use it at once.
const Decoded* Remembered(const std::string& key) {
  for (const Decoded& d : Memory())
    if (d.key == key) return &d;
  return nullptr;
}
void Remember(Decoded d) {
  auto& m = Memory();
  // An entry with the same key goes first, so a repeat replaces itself instead of pushing another
  // out. With six other entries held, the front one is dropped; lookups do not reorder, so the
  // oldest is the one stored longest ago, not the one least used.
  m.erase(std::remove_if(m.begin(), m.end(), [&](const Decoded& e) { return e.key == d.key; }), m.end());
  if (m.size() >= MEMORY_ENTRIES) m.erase(m.begin());
  m.push_back(std::move(d));
}

// Accepts null because a card may lack some of its parts.
void SetActive(engine::Widget* w, bool on) {
  if (w) w->SetActive(on);
}

}  // namespace

double AppInfoItem::downloadTimeoutSeconds = 20;
double AppInfoItem::readTimeoutSeconds = 10;

AppInfoItem::AppInfoItem(engine::Widget& c) : card(&c) {
  // Names are unique within a screen, so each card's parts carry the card's name first.
  gAds = card->Find(card->name + "Ads");
  Icon = card->Find(card->name + "Icon");
  Name = card->Find(card->name + "Name");
  Des = card->Find(card->name + "Des");
  // The handler keeps `this`, so the item must stay at one address while the subscription lives.
  if (gAds) click_ = gAds->onClick.Subscribe([this] { OnOpenButtonClick(); });
  Hide();
}

bool AppInfoItem::IsActive() const { return card && card->activeInHierarchy(); }

void AppInfoItem::Hide() {
  // A download still under way carries the older number, so its answer cannot bring the hidden
  // card back.
  ++generation_;
  config.reset();
  nowState = AppInfoItemState::None;
  video = {};
  SetActive(card, false);
}

void AppInfoItem::LoadInfo(const PromotionConfig& info, TypeMoreGamePanel t) {
  ++generation_;
  nowState = AppInfoItemState::None;
  config = info;
  typeMoreGamePanel = t;
  video = {};
  // The card is activated before LoadData, which returns early for a card not active in the
  // hierarchy. If a parent is still hidden, the state stays None and a later LoadData call can
  // start the work.
  SetActive(card, true);
  // The texts are written now and shown with the creative.
  if (Name) Name->text = info.Name;
  if (Des) Des->text = info.Description;
  SetActive(gAds, false);
  SetActive(Name, false);
  SetActive(Icon, false);
  SetActive(Des, false);
  if (Icon) Icon->texture.reset();
  LoadData();
}

void AppInfoItem::LoadData() {
  // Only the None state starts work, so repeated calls neither download twice nor restart a
  // playing card.
  if (!config || nowState != AppInfoItemState::None || !IsActive()) return;
  switch (config->Type) {
    case CreativeType::Video: PlayVideo(); break;
    case CreativeType::Image: LoadImage(); break;
    case CreativeType::Gif: break;  // not shown: the card keeps its place, hidden
  }
}

void AppInfoItem::LoadImage() {
  nowState = AppInfoItemState::Loading;
  const PromotionConfig& c = *config;
  engine::FileCache cache = Cache();
  std::string file = PromoImageFile(c);
  // A file counts as cached only when the version recorded for its package matches too. The
  // default of -1 makes a missing record differ from any version but -1.
  if (cache.Exists(file) && engine::PlayerPrefs::GetInt(PromoVersionKey(c.PackageName), -1) == c.Version) {
    if (const Decoded* d = Remembered(MemoryKey(file, c.Version)); d && d->image) {
      OnLoadImageComplete(d->image);
      return;
    }
    // Kept as the reason when the read returns nothing, since the decoder then never runs to set
    // its own.
    std::string why = "unreadable";
    auto bytes = cache.Read(file, MAX_CREATIVE_BYTES);
    std::shared_ptr<engine::Texture2D> tex = bytes ? DecodeImage(*bytes, &why) : nullptr;
    if (!tex) {
      engine::Log::Warning("cache load error. " + why);
      return;
    }
    Remember({MemoryKey(file, c.Version), tex, nullptr});
    OnLoadImageComplete(std::move(tex));
    return;
  }
  if (c.Creative.empty()) {
    engine::Log::Warning("URL is nothing.");
    return;
  }
  Download(false);
}

void AppInfoItem::PlayVideo() {
  if (!config || nowState != AppInfoItemState::None || !Icon) {
    engine::Log::Warning("Already loading. | " + (config ? config->PackageName : std::string("no entry")));
    return;
  }
  nowState = AppInfoItemState::Loading;
  const PromotionConfig& c = *config;
  engine::FileCache cache = Cache();
  std::string file = PromoVideoFile(c);
  if (cache.Exists(file) && engine::PlayerPrefs::GetInt(PromoVersionKey(c.PackageName), -1) == c.Version) {
    if (const Decoded* d = Remembered(MemoryKey(file, c.Version)); d && d->video) {
      // Passed by value: the card gets its own frame list, while the textures stay shared with the
      // remembered entry.
      OnVideoReady(*d->video);
      return;
    }
    std::string why = "unreadable";
    auto bytes = cache.Read(file, MAX_CREATIVE_BYTES);
    DecodedVideo v;
    if (bytes) v = DecodeVideo(*bytes, VIDEO_MAX_FRAMES, VIDEO_WIDTH, VIDEO_HEIGHT, &why);
    if (v.frames.empty()) {
      engine::Log::Warning("cache load error. " + why);
      return;
    }
    // The copy stored here duplicates only the list of texture pointers, not the pixels, and must
    // be made before `v` is moved from.
    Remember({MemoryKey(file, c.Version), nullptr, std::make_shared<DecodedVideo>(v)});
    OnVideoReady(std::move(v));
    return;
  }
  if (c.Creative.empty()) {
    engine::Log::Warning("URL is nothing.");
    return;
  }
  Download(true);
}

void AppInfoItem::Download(bool isVideo) {
  engine::HttpRequest rq;
  rq.url = config->Creative;
  rq.maxBodyBytes = MAX_CREATIVE_BYTES;
  rq.totalTimeoutSeconds = downloadTimeoutSeconds;
  rq.readTimeoutSeconds = readTimeoutSeconds;
  // The number is copied now and compared when the answer arrives.
  uint64_t gen = generation_;
  std::weak_ptr<bool> alive = alive_;
  engine::Http::Send(std::move(rq), [this, alive, gen, isVideo](const engine::HttpResponse& r) {
    auto a = alive.lock();
    // The liveness test comes first because the generation and config are members, unreadable once
    // the item is gone. A card that moved from generation 4 to 5 ignores the answer to 4.
    if (!a || !*a || gen != generation_ || !config) return;
    if (!r.ok) {
      engine::Log::Warning("File load error. " + r.error);
      // Back to None, so that a later LoadData may try the download again.
      nowState = AppInfoItemState::None;
      return;
    }
    // Decoded before anything is written: bytes that are no picture never reach the cache.
    std::string why;
    if (isVideo) {
      DecodedVideo v = DecodeVideo(r.body, VIDEO_MAX_FRAMES, VIDEO_WIDTH, VIDEO_HEIGHT, &why);
      if (v.frames.empty()) {
        engine::Log::Warning("File load error. " + why);
        nowState = AppInfoItemState::None;
        return;
      }
      // Shown before it is stored, so a failed write costs only the cache and not the picture on
      // screen.
      OnVideoReady(std::move(v));
      StoreCreative(PromoVideoFile(*config), r.body);
    } else {
      auto tex = DecodeImage(r.body, &why);
      if (!tex) {
        engine::Log::Warning("File load error. " + why);
        nowState = AppInfoItemState::None;
        return;
      }
      OnLoadImageComplete(std::move(tex));
      StoreCreative(PromoImageFile(*config), r.body);
    }
  });
}

void AppInfoItem::StoreCreative(const std::string& file, const std::string& bytes) {
  std::string error;
  if (!Cache().Write(file, bytes, &error)) {
    engine::Log::Warning("File write error " + error);
    return;
  }
  // Recorded only after the file is written; the other order could mark an older file as the new
  // version.
  engine::PlayerPrefs::SetInt(PromoVersionKey(config->PackageName), config->Version);
}

void AppInfoItem::ShowContent(std::shared_ptr<engine::Texture2D> texture) {
  SetActive(gAds, true);
  SetActive(Des, true);
  SetActive(Name, true);
  SetActive(Icon, true);
  if (Icon) {
    Icon->color = engine::Color::white();
    Icon->texture = std::move(texture);
  }
  nowState = AppInfoItemState::Playing;
}

void AppInfoItem::OnLoadImageComplete(std::shared_ptr<engine::Texture2D> texture) { ShowContent(std::move(texture)); }

void AppInfoItem::OnVideoReady(DecodedVideo v) {
  video = std::move(v);
  videoTime_ = 0;
  // The first frame is shown at once, and a video of a single frame stays on it because Update
  // needs at least two.
  ShowContent(video.frames.empty() ? nullptr : video.frames.front());
}

void AppInfoItem::Update(float dt) {
  if (nowState != AppInfoItemState::Playing || video.frames.size() < 2 || !Icon) return;
  videoTime_ += dt;
  // The modulo makes the loop: at 30 frames per second with 60 frames, 2.5 seconds gives 75, which
  // wraps to frame 15.
  size_t i = static_cast<size_t>(videoTime_ * video.framesPerSecond) % video.frames.size();
  Icon->texture = video.frames[i];
}

// Each parameter is joined with "&", so the entry's Url must already contain a query.
std::string AppInfoItem::StoreLink() const {
  if (!config) return {};
  // The parameters are ours; each is encoded so none can break out into the link's query.
  return config->Url + "&c=" + engine::UrlEncode(MoreGamePanel::PackageName()) +
         "&af_adset=" + engine::UrlEncode(TypeMoreGamePanelName(typeMoreGamePanel)) +
         "&af_ad=" + engine::UrlEncode(CreativeTypeName(config->Type));
}

void AppInfoItem::OnOpenButtonClick() {
  if (!config) return;
  if (!engine::UrlOpener::OpenURL(StoreLink())) engine::Log::Warning("more games: the store link did not open");
}

}  // namespace game
