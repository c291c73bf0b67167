#include "game/ui/ui_tracker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/characters/character.h"
#include "game/foundation/fsm_state.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/level_objects/tracker.h"

namespace game {

namespace {

std::unique_ptr<engine::Widget> Copy(const engine::Widget& t, const std::string& name) {
  auto w = std::make_unique<engine::Widget>(t.kind);
  w->name = name;
  w->rect = t.rect;
  w->color = t.color;
  w->text = t.text;
  w->fontSize = t.fontSize;
  w->font = t.font;
  w->alignment = t.alignment;
  w->verticalAlignment = t.verticalAlignment;
  w->raycastTarget = false;
  return w;
}

// Carets of the icon font, one per edge: up, right, down, left.
const char* const ARROWS[4] = {"\xEF\x83\x98", "\xEF\x83\x9A", "\xEF\x83\x97", "\xEF\x83\x99"};

}  // namespace

UITracker::UITracker(engine::Canvas& canvas) : canvas_(&canvas) {
  template_ = canvas.Find("tracker");
  if (!template_ || template_ == &canvas.root() || !template_->Find("trackerArrow") || !template_->Find("trackerName")) {
    std::string e = "content/ui/UITracker.json: UITracker/tracker with trackerArrow and trackerName is missing from the layout";
    engine::Log::Error(e);
    canvas.errors.push_back(e);
    template_ = nullptr;
    return;
  }
  template_->SetActive(false);
}

UITracker::~UITracker() = default;

bool UITracker::Tracks(const Character* player, const Character& c) {
  if (player && player->GetRole() != Role::Monster) return false;
  return c.IsAlive() && &c != player && c.CanDie() && c.GetRole() != Role::Monster;
}

bool UITracker::EdgePoint(engine::Vector3 v, float w, float h, float margin, engine::Vector2& at, int& edge) {
  // The screen-edge arrow's layout (Tracker): the line from the middle of the inset area to
  // the target's place on the screen, cut where it crosses the area's edge.
  float m = std::max(0.0f, std::min(margin, std::min(w, h) * 0.5f));
  engine::Vector2 area{w - 2 * m, h - 2 * m};
  Tracker::Placement p = Tracker::Layout(v, {w, h}, {m, m}, area, {0, 0}, area * 0.5f);
  if (!p.shown) return false;
  at = {p.position.x + m, p.position.y + m};
  // The edge it landed on; a corner counts as top or bottom, so straight behind points down.
  float top = area.y - p.position.y, right = area.x - p.position.x, bottom = p.position.y, left = p.position.x;
  float nearest = std::min({top, right, bottom, left});
  edge = nearest == bottom ? 2 : nearest == top ? 0 : nearest == right ? 1 : 3;
  return true;
}

void UITracker::EnsureMarkers(size_t n) {
  if (!template_) return;
  while (trackers.size() < n) {
    std::string i = std::to_string(trackers.size());
    Marker m;
    m.root = template_->parent()->AddChild(Copy(*template_, "tracker" + i));
    m.arrow = m.root->AddChild(Copy(*template_->Find("trackerArrow"), "trackerArrow" + i));
    m.label = m.root->AddChild(Copy(*template_->Find("trackerName"), "trackerName" + i));
    m.root->SetActive(false);
    trackers.push_back(m);
  }
  // The spreading lists hold at most every marker: given their room with the markers.
  spreadAlong_.reserve(trackers.size());
  spreadOwners_.reserve(trackers.size());
  spreadPoints_.reserve(trackers.size());
}

void UITracker::HideAll() {
  for (auto& m : trackers) m.root->SetActive(false);
}

void UITracker::Place(Marker& m) {
  engine::Camera* cam = engine::Camera::main();
  Character* target = m.target.Get();
  if (!cam || !target) {
    m.root->SetActive(false);
    return;
  }
  // Aim at the head rather than the feet.
  engine::Vector3 v = cam->WorldToViewportPoint(target->transform()->position() + engine::Vector3{0, 1.5f, 0});
  // Only the scale is needed here: the canvas is laid out where it is drawn or tapped, and
  // laying all of it out for every marker made the markers cost the square of their count.
  float s = canvas_->ScaleFactor(cam->pixelWidth(), cam->pixelHeight());
  float w = cam->pixelWidth() / s, h = cam->pixelHeight() / s;
  float margin = std::max(template_->rect.sizeDelta.x, template_->rect.sizeDelta.y) * 0.5f + 8;
  engine::Vector2 at;
  int edge = 0;
  if (!EdgePoint(v, w, h, margin, at, edge)) {
    m.root->SetActive(false);
    return;
  }
  m.root->SetActive(true);
  m.root->rect.anchorMin = m.root->rect.anchorMax = {0, 0};
  m.root->rect.anchoredPosition = at;
  m.arrow->text = ARROWS[edge];
  m.edge = edge;
}

void UITracker::Spread(std::vector<engine::Vector2*>& points, float spacing, float lo, float hi) {
  // Each point's x is its place along the edge. Sorted, each keeps at least `spacing` from the
  // one before; a run pushed past the far end comes back from there.
  std::sort(points.begin(), points.end(), [](auto* a, auto* b) { return a->x < b->x; });
  for (size_t i = 1; i < points.size(); ++i) points[i]->x = std::max(points[i]->x, points[i - 1]->x + spacing);
  if (!points.empty() && points.back()->x > hi) {
    points.back()->x = hi;
    for (size_t i = points.size() - 1; i-- > 0;) points[i]->x = std::min(points[i]->x, points[i + 1]->x - spacing);
  }
  for (auto* p : points) p->x = std::clamp(p->x, lo, hi);
}

void UITracker::SpreadShown() {
  if (!template_ || !engine::Camera::main()) return;
  engine::Camera* cam = engine::Camera::main();
  float s = canvas_->ScaleFactor(cam->pixelWidth(), cam->pixelHeight());
  float w = cam->pixelWidth() / s, h = cam->pixelHeight() / s;
  engine::Vector2 size = template_->rect.sizeDelta;
  float margin = std::max(size.x, size.y) * 0.5f + 8;
  for (int edge = 0; edge < 4; ++edge) {
    bool horizontal = edge == 0 || edge == 2;  // top and bottom run along x
    // Kept between frames, so spreading allocates nothing once they have grown.
    std::vector<engine::Vector2>& along = spreadAlong_;
    std::vector<Marker*>& owners = spreadOwners_;
    along.clear();
    owners.clear();
    along.reserve(trackers.size());  // grows at most once, to every marker
    owners.reserve(trackers.size());
    for (auto& m : trackers)
      if (m.root->activeSelf() && m.edge == edge) {
        engine::Vector2 p = m.root->rect.anchoredPosition;
        along.push_back(horizontal ? engine::Vector2{p.x, p.y} : engine::Vector2{p.y, p.x});
        owners.push_back(&m);
      }
    if (along.size() < 2) continue;
    std::vector<engine::Vector2*>& ptrs = spreadPoints_;
    ptrs.clear();
    ptrs.reserve(trackers.size());
    for (auto& a : along) ptrs.push_back(&a);
    Spread(ptrs, horizontal ? size.x : size.y, margin, (horizontal ? w : h) - margin);
    for (size_t i = 0; i < along.size(); ++i) {
      engine::Vector2 a = along[i];
      owners[i]->root->rect.anchoredPosition = horizontal ? engine::Vector2{a.x, a.y} : engine::Vector2{a.y, a.x};
    }
  }
}

void UITracker::Update() {
  if (trackerAction) return;
  GameManager* gm = GameManager::Instance;
  GameFSM* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm || !fsm->inGameState) return;
  trackerAction = std::make_unique<UITrackerAction>(fsm->inGameState, this);
  fsm->inGameState->AddAction(trackerAction.get());
}

// The markers live in a canvas of the event system: once that is gone (the end of a run),
// there is nothing left to drive.
void UITracker::UITrackerAction::OnEnter() {
  if (!engine::UiSystem::Instance()) return;
  GameManager* gm = GameManager::Instance;
  LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
  player = level ? level->Player() : nullptr;
  if (!level) return;
  std::vector<Character*> cs = level->Characters();
  uiTracker->EnsureMarkers(cs.size());
  for (size_t i = 0; i < cs.size() && i < uiTracker->trackers.size(); ++i) {
    Marker& m = uiTracker->trackers[i];
    m.centre = player.Get();
    m.target = cs[i];
    m.label->text = cs[i]->gameObject()->name;
  }
  if (engine::UiSystem* ui = engine::UiSystem::Instance()) ui->Show(*uiTracker->canvas_, true);
}

void UITracker::UITrackerAction::OnUpdate() {
  if (!engine::UiSystem::Instance()) return;
  GameManager* gm = GameManager::Instance;
  LevelManager* level = gm ? gm->CurrentLevelManager() : nullptr;
  if (!level) return;
  Character* me = player.Get();
  engine::LiveList<Character>::Walk walk(characters, level->characters);
  const std::vector<Character*>& cs = walk.items();
  activeTrackerCount = 0;
  for (size_t i = 0; i < cs.size() && i < uiTracker->trackers.size(); ++i) {
    Marker& m = uiTracker->trackers[i];
    Character* c = cs[i];
    if (m.target.Get() != c) {
      m.target = c;
      m.label->text = c->gameObject()->name;
    }
    if (c == me) continue;  // the player's own marker is left as it is
    bool near = Tracks(me, *c) &&
                (!me || (c->transform()->position() - me->transform()->position()).sqrMagnitude() <= RANGE_SQR);
    if (!near) {
      m.root->SetActive(false);
      continue;
    }
    uiTracker->Place(m);
    activeTrackerCount += m.root->activeSelf();
  }
  for (size_t i = cs.size(); i < uiTracker->trackers.size(); ++i) uiTracker->trackers[i].root->SetActive(false);
  uiTracker->SpreadShown();
}

void UITracker::UITrackerAction::OnExit() {
  activeTrackerCount = 0;
  engine::UiSystem* ui = engine::UiSystem::Instance();
  if (!ui) return;
  uiTracker->HideAll();
  ui->Show(*uiTracker->canvas_, false);
}

}  // namespace game
