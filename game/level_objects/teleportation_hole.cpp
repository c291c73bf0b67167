/*
 * Carries characters between paired holes. Each frame a hole looks for living characters in its
 * mouth and hands them to its partner, whose Teleport plays the trip as one tween sequence: sink
 * at the entry, reappear at the exit hole's centre, jump to the exit point. All holes share one
 * record of who is travelling and who has just landed, and Teleport refuses anyone found in it.
 * State switched off at the start of a trip is restored in the last callback, so the steps at both
 * ends must stay matched.
 */
#include "game/level_objects/teleportation_hole.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/character_controller.h"
#include "engine/render/renderers.h"
#include "engine/tween/tweens.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/sound/sound_manager.h"

namespace game {
namespace {

// Holds Refs rather than pointers, so a character destroyed on its way tests as null and can be
// purged.
struct Transit {
  std::vector<engine::Ref<Character>> travelling;
  std::vector<std::pair<engine::Ref<Character>, float>> landed;  ///< character, landing time
  /// Drops characters that are gone and cool-downs that are over.
  void Purge() {
    std::erase_if(travelling, [](const engine::Ref<Character>& r) { return !r; });
    float now = engine::Time::time();
    // With a cool-down of 1 s, a landing at 10.0 is kept at 10.9 and dropped at 11.0.
    // IsCoolingDown uses the exact opposite test, so purging never shortens a cool-down.
    std::erase_if(landed, [now](const auto& e) { return !e.first || now - e.second >= TeleportationHole::COOL_DOWN; });
  }
};

Transit& State() {
  static Transit t;
  return t;
}

}  // namespace

bool TeleportationHole::IsTeleporting(const Character* c) {
  if (!c) return false;
  for (auto& r : State().travelling)
    if (r.Get() == c) return true;
  return false;
}

bool TeleportationHole::IsCoolingDown(const Character* c) {
  if (!c) return false;
  // The age is tested here too, because expired entries stay listed until Teleport or
  // TeleportingCount next purges.
  float now = engine::Time::time();
  for (auto& [r, at] : State().landed)
    if (r.Get() == c && now - at < COOL_DOWN) return true;
  return false;
}

size_t TeleportationHole::TeleportingCount() {
  State().Purge();
  return State().travelling.size();
}

void TeleportationHole::ClearTransit() {
  State().travelling.clear();
  State().landed.clear();
}

void TeleportationHole::Landed(Character* c) {
  auto& s = State();
  // Leaves one list and enters the other in the same call, so there is no moment at which Teleport
  // would accept the character again.
  std::erase_if(s.travelling, [c](const engine::Ref<Character>& r) { return !r || r.Get() == c; });
  s.landed.emplace_back(engine::Ref<Character>(c), engine::Time::time());
}

void TeleportationHole::Awake() {
  if (buildModel) BuildModel();
}

void TeleportationHole::OnDestroy() {
  // The level's holes go with the level: so do its travellers.
  ClearTransit();
}

void TeleportationHole::BuildModel() {
  engine::Transform* tr = transform();
  auto part = [&](const char* name, engine::Vector3 at, engine::Vector3 scale, const char* primitive,
                  engine::Color color) {
    auto* go = engine::GameObject::Create(name, tr);
    go->transform()->set_localPosition(at);
    go->transform()->set_localScale(scale);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->primitiveName = primitive;
    r->color = color;
    r->castShadows = false;
  };
  // The model is round, so the longer horizontal side sets its scale on both axes.
  float w = std::max(mouthSize.x, mouthSize.z);
  part("Mouth", {0, 0.015f, 0}, {w, 0.02f, w}, "Cylinder", {0.02f, 0.0f, 0.05f, 1});
  part("Glow", {0, 0.03f, 0}, {w * 0.55f, 0.02f, w * 0.55f}, "Cylinder", {0.45f, 0.15f, 0.85f, 1});
  for (int i = 0; i < 12; ++i) {
    // The step is a twelfth of a full turn in radians, so twelve beads close the ring: i = 3 is a
    // quarter turn, which puts the bead at x = 0 and z = 0.55 w.
    float a = static_cast<float>(i) * 0.5235988f;
    part("Rim", {std::cos(a) * w * 0.55f, 0.06f, std::sin(a) * w * 0.55f}, {0.22f, 0.12f, 0.22f}, "Sphere",
         {0.6f, 0.35f, 0.95f, 1});
  }
  if (!swallowFX) {
    auto* go = engine::GameObject::Create("SwallowFX", tr);
    go->transform()->set_localPosition({0, 0.1f, 0});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    // Plays only when Burst asks for it.
    ps->playOnAwake = false;
    ps->burstCount = 30;
    ps->maxParticles = 96;
    ps->duration = 0.3f;
    ps->startLifetime = 0.7f;
    ps->startSpeed = 3.5f;
    ps->startSize = 0.3f;
    ps->spreadAngle = 50;
    ps->gravityModifier = 0.4f;
    ps->startColor = {0.75f, 0.5f, 1.0f, 1};
    ps->endColor = {0.3f, 0.1f, 0.6f, 0};
    swallowFX = ps;
  }
}

void TeleportationHole::Burst() {
  if (swallowFX) swallowFX->Play();
}

engine::Vector3 TeleportationHole::Centre() const {
  return holeCenter ? holeCenter->position() : transform()->position();
}

engine::Vector3 TeleportationHole::ExitPoint() const {
  if (positionAfterTeleportation) return positionAfterTeleportation->position();
  return Centre() + transform()->forward() * 2.0f;
}

bool TeleportationHole::InMouth(engine::Vector3 p) const {
  engine::Bounds b = portalCollider ? portalCollider->bounds() : engine::Bounds(Centre(), mouthSize);
  // Taking the box's own centre height makes the height test pass, so only x and z decide.
  p.y = b.center.y;
  return b.Contains(p);
}

void TeleportationHole::Update() {
  // An unpaired hole takes nobody in, but it can still be an exit, since Teleport doesn't read
  // connectedHole.
  if (!connectedHole || connectedHole == this) return;
  if (GameManager::Instance && GameManager::Instance->IsLevelLoading()) return;
  LevelManager* level = LevelManager::Instance;
  if (!level) return;
  for (Character* c : engine::LiveList<Character>::Walk(characters_, level->characters)) {
    if (!c->IsAlive() || !InMouth(c->transform()->position())) continue;
    Burst();
    // The partner runs the trip, so inside Teleport `this` is the exit hole and the entry is known
    // only by the centre passed in.
    connectedHole->Teleport(c, Centre());
  }
}

void TeleportationHole::Teleport(Character* teleporter, engine::Vector3 from) {
  // A character stays in the entry mouth for several frames while it sinks, and Update calls this
  // on each of them. Only the first call may start a sequence.
  if (!teleporter || IsTeleporting(teleporter) || IsCoolingDown(teleporter)) return;
  State().Purge();
  State().travelling.emplace_back(teleporter);
  // Both points are fixed at the start: a hole that moves during the trip doesn't change where the
  // traveller comes out.
  engine::Vector3 exit = ExitPoint();
  engine::Vector3 centre = Centre();
  const bool shrinks = !teleporter->IsPlayer();
  teleporter->BeginReTransform();
  // The player stays killable on the way; the others are spared only while shrunk.
  teleporter->SetCanDie(true);
  teleporter->StopMoving();
  // Stays off while the tweens write the transform directly; the landing callback turns it on
  // again.
  if (teleporter->characterController) teleporter->characterController->set_enabled(false);
  teleporter->Animator().SetTrigger("Jump");
  teleporter->Animator().SetBool("Jumping", true);
  engine::Transform* body = teleporter->transform();
  engine::Transform* model = teleporter->scaleObject ? teleporter->scaleObject->transform() : body;
  engine::Ref<Character> who(teleporter);
  engine::Ref<TeleportationHole> exitHole(this);
  // An entry centre at height 0 gives a sink target at -2.5.
  engine::Vector3 sunk{from.x, from.y - SINK_DEPTH, from.z};

  auto seq = engine::Tweens::Sequence();
  seq.Append(engine::Tweens::Jump(body, sunk, 5.0f, 1, 0.5f));
  if (shrinks)
    seq.Join(engine::Tweens::Scale(model, 0.0f, 0.4f).SetEase(engine::Ease::InCubic).OnComplete([who] {
      // The shrink ends at 0.4 s of the 0.5 s jump. From here until the landing callback the
      // character can't die.
      if (Character* c = who.Get()) c->SetCanDie(false);
    }));
  seq.AppendCallback([who, exitHole, centre, exit] {
    Character* c = who.Get();
    TeleportationHole* h = exitHole.Get();
    // Traveller and exit hole can each vanish during the trip. Without the traveller nothing is
    // left to do; without the hole only its burst is skipped.
    if (!c) return;
    SoundManager* s = SoundManager::Instance();
    if (s) s->PlayFxSound(Other::TeleportIn, h);
    // Takes x and z from the hole but the height from the landing point, so the second jump starts
    // and ends level: centre (10, 0, 5) and exit height 0.5 give (10, 0.5, 5).
    c->transform()->set_position({centre.x, exit.y, centre.z});
    if (h) h->Burst();
    if (s) s->PlayFxSound(Other::TeleportOut, h);
    c->Animator().SetBool("Jumping", false);
  });
  seq.Append(engine::Tweens::Jump(body, exit, 5.0f, 1, 0.5f));
  if (shrinks) seq.Join(engine::Tweens::Scale(model, 1.0f, 0.5f).SetEase(engine::Ease::OutCubic));
  seq.AppendCallback([who, exit] {
    Character* c = who.Get();
    if (!c) return;
    // The cool-down starts before the character is released, since the exit point may itself lie
    // in a mouth.
    Landed(c);
    c->SetPosition(exit);  // the agent, when there is one, lands there too
    if (c->characterController) c->characterController->set_enabled(true);
    c->SetCanDie(true);
    c->EndReTransform();
  });
  // The tweens work on the traveller's own transforms, so the sequence is linked to the traveller
  // and not to the hole.
  seq.SetLink(teleporter);
}

}  // namespace game
