#include "game/level_objects/puddle.h"

#include <algorithm>
#include <deque>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/foundation/object_pool.h"
#include "game/game/level_manager.h"

namespace game {
namespace {

/// The footprint every puddle without its own template prints: a flat dark quad.
class FootprintPrefab : public engine::Prefab {
 public:
  FootprintPrefab() { id_ = "footprint"; }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create(id_, parent);
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    s->billboard = false;
    s->size = {0.28f, 0.45f};
    return go;
  }
};

const FootprintPrefab& DefaultFootprint() {
  static const FootprintPrefab p;
  return p;
}

/// One character's footprints: what its last puddle left it, and the prints on the ground.
struct Trail {
  engine::Ref<Character> who;
  engine::Ref<Puddle> puddle;  ///< the puddle last stepped in: no prints while on it
  float elapsed = 0, nextPrint = 0;
  bool rightFoot = true;
  float height = 0;
  engine::Vector3 angles{90, 0, 0};
  engine::Color color{0.22f, 0.15f, 0.09f, 0.85f};
  float lifeTime = 2, between = 0.2f, affect = 8;
  std::deque<engine::Ref<engine::SpriteRenderer>> prints;
};

struct Trails {
  std::vector<std::unique_ptr<Trail>> list;
  uint64_t lastFrame = ~0ull;
  int puddles = 0;
};

Trails& All() {
  static Trails t;
  return t;
}

void ReturnOldest(Trail& t) {
  if (t.prints.empty()) return;
  if (engine::SpriteRenderer* s = t.prints.front().Get()) ObjectPool::Despawn(s->gameObject());
  t.prints.pop_front();
}

void Print(Trail& t, Character* c) {
  engine::Transform* tr = c->transform();
  engine::Vector3 side = t.rightFoot ? tr->right() : -tr->right();
  if (side.magnitude() > 0.5f) side = side.normalized() * 0.5f;
  t.rightFoot = !t.rightFoot;
  engine::Vector3 at{tr->position().x + side.x, t.height + 0.02f + side.y, tr->position().z + side.z};
  engine::Quaternion rot = engine::Quaternion::Euler(t.angles + tr->eulerAngles());
  auto* go = ObjectPool::Spawn(&DefaultFootprint(), at, rot);
  auto* s = go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
  if (!s) return;
  s->color = t.color;
  t.prints.emplace_back(s);
  // The fade's callbacks hold the print's handle only, small enough to be kept without an
  // allocation: a walk through a puddle leaves a print every few frames.
  engine::Handle print = s->GetHandle();
  auto printed = [](engine::Handle h) { return dynamic_cast<engine::SpriteRenderer*>(engine::Object::Resolve(h)); };
  engine::Color clear = t.color;
  clear.a = 0;
  Trail* owner = &t;
  engine::Tweens::ColorTo([print, printed] {
                            engine::SpriteRenderer* p = printed(print);
                            return p ? p->color : engine::Color{};
                          },
                          [print, printed](engine::Color col) {
                            if (engine::SpriteRenderer* p = printed(print)) p->color = col;
                          },
                          clear, t.lifeTime)
      .SetEase(engine::Ease::InCirc)
      .SetLink(go)
      .OnComplete([owner] {
        // The trail may have ended already; only a live one still owns its prints.
        for (auto& tr : All().list)
          if (tr.get() == owner) return ReturnOldest(*owner);
      });
}

/// Moves every trail on by one frame (once a frame, whichever puddle asks).
void Advance() {
  Trails& all = All();
  if (all.lastFrame == engine::Time::frameCount()) return;
  all.lastFrame = engine::Time::frameCount();
  float dt = engine::Time::deltaTime();
  for (auto& t : all.list) {
    Character* c = t->who.Get();
    if (!c || !c->IsAlive()) {
      t->elapsed = t->affect;  // a gone or dead character prints no more
      continue;
    }
    if (t->elapsed >= t->affect) continue;
    t->elapsed += dt;
    Puddle* p = t->puddle.Get();
    bool onWater = p && p->Covers(c->transform()->position());
    if (t->elapsed > t->nextPrint && !onWater) {
      Print(*t, c);
      t->nextPrint += t->between;
    }
  }
  // A trail ends once its time is out and its prints have faded.
  std::erase_if(all.list, [](const std::unique_ptr<Trail>& t) {
    std::erase_if(t->prints, [](const engine::Ref<engine::SpriteRenderer>& s) {
      return !s || !s->gameObject()->activeSelf();
    });
    return t->elapsed >= t->affect && t->prints.empty();
  });
}

}  // namespace

size_t Puddle::TrailCount() {
  size_t n = 0;
  for (auto& t : All().list)
    if (t->elapsed < t->affect) ++n;
  return n;
}

bool Puddle::HasTrail(const Character* c) {
  for (auto& t : All().list)
    if (t->who.Get() == c && t->elapsed < t->affect) return true;
  return false;
}

size_t Puddle::FootprintCount() { return Footprints().size(); }

std::vector<engine::SpriteRenderer*> Puddle::Footprints() {
  std::vector<engine::SpriteRenderer*> out;
  for (auto& t : All().list)
    for (auto& r : t->prints)
      if (engine::SpriteRenderer* s = r.Get(); s && s->gameObject()->activeSelf()) out.push_back(s);
  return out;
}

void Puddle::ClearTrails() {
  for (auto& t : All().list)
    while (!t->prints.empty()) ReturnOldest(*t);
  All().list.clear();
}

void Puddle::Awake() {
  ++All().puddles;
  if (buildModel) BuildModel();
}

void Puddle::OnDestroy() {
  // The last puddle of a level takes the trails with it.
  if (--All().puddles <= 0) {
    All().puddles = 0;
    ClearTrails();
  }
}

void Puddle::BuildModel() {
  auto* go = engine::GameObject::Create("Water", transform());
  go->transform()->set_localPosition({0, 0.01f, 0});
  go->transform()->set_localScale({size.x, 0.02f, size.y});
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->primitiveName = "Cylinder";
  r->color = {0.25f, 0.45f, 0.75f, 1};
  r->castShadows = false;
}

bool Puddle::Covers(engine::Vector3 p) const {
  engine::Vector3 c = transform()->position();
  float hx = std::max(size.x * 0.5f, 0.01f), hz = std::max(size.y * 0.5f, 0.01f);
  float dx = (p.x - c.x) / hx, dz = (p.z - c.z) / hz;
  return dx * dx + dz * dz <= 1.0f;
}

void Puddle::FixedUpdate() {
  LevelManager* level = LevelManager::Instance;
  if (!level) return;
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters)) {
    if (!c->IsAlive() || !Covers(c->transform()->position())) continue;
    Trail* t = nullptr;
    for (auto& e : All().list)
      if (e->who.Get() == c) t = e.get();
    if (!t) {
      All().list.push_back(std::make_unique<Trail>());
      t = All().list.back().get();
      t->who = engine::Ref<Character>(c);
    }
    // The trail's time counts from this step; its prints and feet carry on.
    t->puddle = engine::Ref<Puddle>(this);
    t->elapsed = 0;
    t->nextPrint = 0;
    t->height = transform()->position().y;
    t->lifeTime = footprintLifeTime;
    t->between = timeBetweenFootStep;
    t->affect = affectTime;
    if (footprint) {
      t->angles = footprint->transform()->eulerAngles();
      t->color = footprint->color;
    }
  }
}

void Puddle::Update() { Advance(); }

}  // namespace game
