#pragma once
// Asks for a star rating; five stars hand the player to the store's review page, fewer close it.
#include <array>
#include <string>
#include <vector>

#include "game/ui/ui_canvas.h"

namespace game {

class PopupRateGame : public UICanvas {
 public:
  static PopupRateGame* Instance;
  PopupRateGame() { Instance = this; }
  ~PopupRateGame() override {
    if (Instance == this) Instance = nullptr;
  }
  static constexpr const char* EMPTY_STAR = "\uf006";
  static constexpr const char* FULL_STAR = "\uf005";

  void OnCreate() override;
  void Show();
  using UICanvas::Show;
  void OnClickStar(int index);
  void Confirm();
  void Hide();

  engine::Widget* btnConfirm = nullptr;
  engine::Widget* btnNoThanks = nullptr;
  std::array<engine::Widget*, 5> listBtnStar{};
  std::array<engine::Widget*, 5> listImgStar{};
  int star = 0;
  int reviewsRequested = 0;  ///< five-star confirmations that opened the review

 private:
  std::vector<engine::Subscription> starSubs_;
};

/// Opens the store's review page: logs the request and, when the run allows outside links
/// ("openExternalLinks" setting), starts xdg-open on the address with an argument vector (no
/// shell). Answers whether a page was requested. An address that is not http(s) is refused.
bool OpenReview(const std::string& url);

}  // namespace game
