#include "game/ui/ui_tracker.h"

#include "game/characters/character.h"
#include "game/game/game_fsm.h"
#include "game/game/level_manager.h"

namespace game {

namespace {
/// A copy of a widget and its subtree (looks and layout; no handlers).
std::unique_ptr<engine::Widget> Copy(const engine::Widget& w) {
  auto c = std::make_unique<engine::Widget>(w.kind);
  c->name = w.name;
  c->rect = w.rect;
  c->SetActive(w.activeSelf());
  c->color = w.color;
  c->fillMethod = w.fillMethod;
  c->fillAmount = w.fillAmount;
  c->fillFromEnd = w.fillFromEnd;
  c->raycastTarget = w.raycastTarget;
  c->text = w.text;
  c->fontSize = w.fontSize;
  c->font = w.font;
  c->alignment = w.alignment;
  c->verticalAlignment = w.verticalAlignment;
  c->wrap = w.wrap;
  c->bestFit = w.bestFit;
  c->bestFitMin = w.bestFitMin;
  c->alpha = w.alpha;
  c->interactable = w.interactable;
  c->blocksRaycasts = w.blocksRaycasts;
  for (auto& child : w.children()) c->AddChild(Copy(*child));
  return c;
}
}  // namespace

UITracker::~UITracker() = default;

void UITracker::OnCreate() {
  screenBound_ = &W("screenBound", engine::WidgetKind::Group);
  displayArea_ = &W("displayArea", engine::WidgetKind::Group);
  tracker = &W("tracker", engine::WidgetKind::Group);
  tracker->SetActive(false);
}

void UITracker::Setup(GameFSM* fsm) {
  if (trackerAction || !fsm || !fsm->inGameState) return;
  trackerAction = std::make_unique<UITrackerAction>(fsm->inGameState, this);
  fsm->inGameState->AddAction(trackerAction.get());
  Show(true, false);
}

Tracker& UITracker::Marker(size_t i) {
  while (trackers.size() <= i) {
    engine::Widget* w = displayArea_->AddChild(Copy(*tracker));
    auto t = std::make_unique<Tracker>();
    t->Bind(*canvas_, *screenBound_, *displayArea_, *w);
    trackers.push_back(std::move(t));
  }
  return *trackers[i];
}

void UITracker::HideAll() {
  for (auto& t : trackers)
    if (t->rectTransform) t->rectTransform->SetActive(false);
}

void UITracker::UITrackerAction::OnEnter() {
  LevelManager* level = LevelManager::Instance;
  if (!level || !uiTracker->canvas_) return;
  player = level->Player();
  std::vector<Character*> chars = level->Characters();
  for (size_t i = 0; i < chars.size(); ++i) {
    Tracker& t = uiTracker->Marker(i);
    t.SetCenterObject(player ? player->gameObject() : nullptr);
    t.SetTrackingTarget(chars[i]->gameObject());
    t.rectTransform->name = chars[i]->gameObject()->name;
  }
  uiTracker->HideAll();
}

void UITracker::UITrackerAction::OnUpdate() {
  LevelManager* level = LevelManager::Instance;
  if (!level) return;
  std::vector<Character*> chars = level->Characters();
  bool hunting = !player || player->GetRole() == Role::Monster;
  activeTrackerCount = 0;
  for (size_t i = 0; i < uiTracker->trackers.size(); ++i) {
    Tracker& t = *uiTracker->trackers[i];
    Character* c = i < chars.size() ? chars[i] : nullptr;
    if (c && c == player) continue;
    bool track = hunting && c && c->IsAlive() && c->CanDie() && c->GetRole() != Role::Monster &&
                 (!player || (c->transform()->position() - player->transform()->position()).sqrMagnitude() <=
                                 TRACK_RANGE_SQR);
    // A marker made for another character (the list changed) follows this one from now on.
    if (track && t.TrackingTarget() != c->gameObject()) t.SetTrackingTarget(c->gameObject());
    if (!track) {
      if (t.rectTransform) t.rectTransform->SetActive(false);
      continue;
    }
    t.OnUpdate();
    if (t.rectTransform && t.rectTransform->activeSelf()) ++activeTrackerCount;
  }
}

void UITracker::UITrackerAction::OnExit() { uiTracker->HideAll(); }

}  // namespace game
