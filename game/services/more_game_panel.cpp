/*
 * Deals promoted apps at random onto the panel's cards and deals them again on a timer while an
 * end-of-level screen is up. OnUpdate drives it: it calls Show, the first Show calls Begin, and
 * Begin decides where the list comes from. Saved, default or fetched text goes through
 * OnLoadAdData, which fills the shared `data`, and HandleData then deals entries from it. OnCreate
 * has to run first, because it collects the cards and seeds the draw.
 */
#include "game/services/more_game_panel.h"

#include "engine/content/settings.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/storage/player_prefs.h"
#include "engine/ui/canvas.h"

namespace game {

std::optional<AppPromotion> MoreGamePanel::data;
std::string MoreGamePanel::PromoteDefault;

std::string MoreGamePanel::PackageName() { return engine::Settings::GetString("package_name", "com.hidehunt.game"); }

bool MoreGamePanel::CheckInstalled(const std::string& package) {
  // A setting that is absent or not an array counts as nothing installed, so no entry is filtered
  // out.
  const nlohmann::json* list = engine::Settings::Member("installedApps");
  if (!list || !list->is_array()) return false;
  for (const auto& p : *list)
    if (p.is_string() && p.get<std::string>() == package) return true;
  return false;
}

std::string MoreGamePanel::RequestUrl() {
  std::string base = engine::Settings::GetString("promo_url", "");
  if (base.empty()) return {};
  engine::UrlParts url;
  std::string why;
  if (!engine::ParseUrl(base, &url, &why)) {
    engine::Log::Warning("settings: promo_url '" + base + "' refused: " + why);
    return {};
  }
  return url.Origin() + "/api/cross_promotion?PackageName=" + engine::UrlEncode(PackageName()) + "&Platform=0";
}

void MoreGamePanel::OnCreate() {
  random_.seed(static_cast<uint32_t>(engine::Clock::Now().ToSeconds()));
  // As many cards as the layout has, card0 on; at least the first is required.
  W("card0", engine::WidgetKind::Group);
  // The names must run without a gap: with card0, card1 and card3 in the layout, the search stops
  // at card2 and card3 is left out.
  for (int i = 0;; ++i) {
    engine::Widget* card = canvas_->Find("card" + std::to_string(i));
    if (!card) break;
    listGames.push_back(std::make_unique<AppInfoItem>(*card));
  }
  title = canvas_->Find("title");
}

bool MoreGamePanel::EndGameShown() const {
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui) return false;
  for (const char* screen : {"UiWin", "UiLose"})
    if (engine::Canvas* c = ui->FindCanvas(screen); c && c->shown()) return true;
  return false;
}

void MoreGamePanel::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  // Begin runs before the LoadData loop, so a list already at hand has been dealt to the cards by
  // then.
  if (isShown && !started_) Begin();
  if (isShown)
    for (auto& card : listGames) card->LoadData();
}

void MoreGamePanel::OnUpdate(float dt) {
  // The panel sits with the end-of-level screens: it comes and goes with them.
  bool want = EndGameShown();
  if (want != IsShow()) Show(want, false);
  if (!IsShow()) return;
  for (auto& card : listGames) card->Update(dt);
  // Offline, or before a creative has arrived, a heading over no cards is all a player sees.
  if (title) {
    bool any = false;
    for (auto& card : listGames) any = any || (card->card->activeSelf() && card->gAds->activeInHierarchy());
    title->SetActive(any);
  }
  sinceDraw_ += dt;
  // sinceDraw_ grows only while the panel shows, because of the return above. With a limit of 10,
  // 6 seconds shown, a pause hidden and 4 more seconds shown bring the next draw. A limit of zero
  // or less turns redrawing off.
  if (timeToLoadPromo > 0 && sinceDraw_ >= timeToLoadPromo) {
    sinceDraw_ = 0;
    HandleData();
  }
}

void MoreGamePanel::UseSaved() {
  std::string saved = engine::PlayerPrefs::GetString(CACHE_KEY, "");
  OnLoadAdData(saved.empty() ? PromoteDefault : saved);
}

void MoreGamePanel::Begin() {
  started_ = true;
  sinceDraw_ = 0;
  for (auto& card : listGames) card->Hide();
  type = TypeMoreGamePanel::EndGame_SceneLevel;
  // A list parsed earlier, by this panel or another, is dealt at once, with no read of the save
  // and no request.
  if (data) {
    HandleData();
    return;
  }
  std::string url = RequestUrl();
  if (url.empty() || !engine::Settings::GetBool("internetReachable", true)) {
    UseSaved();
    return;
  }
  // The saved list fills the cards while the server is asked; its answer draws them anew.
  UseSaved();
  requesting_ = true;
  engine::HttpRequest rq;
  rq.url = url;
  rq.maxBodyBytes = 1u << 20;
  rq.totalTimeoutSeconds = 15;
  // The answer may arrive after the panel is gone. The destructor clears the flag and drops its
  // owner, so the callback must test it before it touches any member.
  std::weak_ptr<bool> alive = alive_;
  engine::Http::Send(std::move(rq), [this, alive](const engine::HttpResponse& r) {
    auto a = alive.lock();
    if (!a || !*a) return;
    requesting_ = false;
    // A failed request is no news: the saved list already stands in.
    if (!r.ok) return;
    // Checked before it is kept: a body that does not parse never replaces a good list.
    std::string why;
    if (!ParsePromotion(r.body, &why)) {
      engine::Log::Warning("more games: the promotion list was dropped (" + why + "); the saved one is used");
      return;
    }
    engine::PlayerPrefs::SetString(CACHE_KEY, r.body);
    OnLoadAdData(r.body);
  });
}

void MoreGamePanel::OnLoadAdData(const std::string& jsonData) {
  if (jsonData.empty()) return;
  std::string why;
  std::vector<std::string> skipped;
  auto parsed = ParsePromotion(jsonData, &why, &skipped);
  for (const std::string& s : skipped)
    engine::Log::Warning("more games: an entry with the package name '" + s.substr(0, 64) + "' was left out");
  if (!parsed) {
    engine::Log::Warning("more games: the saved promotion list cannot be read (" + why + ")");
    return;
  }
  data = std::move(parsed);
  HandleData();
}

void MoreGamePanel::HandleData() {
  // An empty list leaves the cards as they are, while a list whose apps are all installed hides
  // them below.
  if (!data || data->App.empty()) return;
  std::vector<const PromotionConfig*> candidates;
  for (const PromotionConfig& c : data->App)
    if (!CheckInstalled(c.PackageName)) candidates.push_back(&c);
  for (auto& card : listGames) {
    if (candidates.empty()) {
      card->Hide();
      continue;
    }
    size_t i = std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random_);
    // The entry is copied, then its pointer is erased so that no later card draws it again. From
    // three candidates, a draw of index 1 leaves the first and third for the next card; with two
    // candidates and three cards, the last card is hidden.
    PromotionConfig pick = *candidates[i];
    candidates.erase(candidates.begin() + static_cast<long>(i));
    card->LoadInfo(pick, type);
  }
}

}  // namespace game
