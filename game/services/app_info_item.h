#pragma once
// One card of the more-games panel: an app's name, its description and its creative (an
// image, or a video played in a loop), downloaded once per creative version and kept in the
// data folder's AppPromotion cache. Tapping the card opens the app's store link.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/services/creative_decoder.h"
#include "game/services/promotion_data.h"

namespace engine {
class Widget;
}

namespace game {

enum class AppInfoItemState { None = 0, Loading = 1, Playing = 2 };

class AppInfoItem {
 public:
  static constexpr size_t MAX_CREATIVE_BYTES = 8u << 20;
  // A card's video loops its first seconds at a small size: 60 frames of 224 × 126 are under
  // 7 MB however long or large the file is.
  static constexpr int VIDEO_MAX_FRAMES = 60;
  static constexpr int VIDEO_WIDTH = 224, VIDEO_HEIGHT = 126;
  /// Bounds of one creative's download, the whole of it and one silent read [Limit: > 0].
  static double downloadTimeoutSeconds;
  static double readTimeoutSeconds;

  /// Binds the card to its widgets: `card` (say "card0") holds "card0Ads" (the button face),
  /// and under it "card0Icon", "card0Name" and, when the card has one, "card0Des".
  explicit AppInfoItem(engine::Widget& card);

  void LoadInfo(const PromotionConfig& info, TypeMoreGamePanel typeMoreGamePanel);
  void LoadData();
  void LoadImage();
  void PlayVideo();
  void OnLoadImageComplete(std::shared_ptr<engine::Texture2D> texture);
  void OnVideoReady(DecodedVideo video);
  void OnOpenButtonClick();
  /// Advances a playing video; `dt` real seconds.
  void Update(float dt);
  /// Hides the card and forgets its entry (the panel before a new draw).
  void Hide();

  /// The store link with its tracking parameters, as opened on a tap.
  std::string StoreLink() const;

  engine::Widget* card = nullptr;
  engine::Widget* gAds = nullptr;
  engine::Widget* Icon = nullptr;
  engine::Widget* Name = nullptr;
  engine::Widget* Des = nullptr;  ///< may be absent
  std::optional<PromotionConfig> config;
  TypeMoreGamePanel typeMoreGamePanel = TypeMoreGamePanel::EndGame_SceneLevel;
  AppInfoItemState nowState = AppInfoItemState::None;
  DecodedVideo video;

 private:
  void ShowContent(std::shared_ptr<engine::Texture2D> texture);
  void StoreCreative(const std::string& file, const std::string& bytes);
  /// Downloads `Creative` and hands the decoded bytes to `done`, unless a newer LoadInfo came.
  void Download(bool isVideo);
  bool IsActive() const;
  uint64_t generation_ = 0;  ///< bumped by every LoadInfo: answers for an older entry are dropped
  float videoTime_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  engine::Subscription click_;

 public:
  ~AppInfoItem() { *alive_ = false; }
};

}  // namespace game
