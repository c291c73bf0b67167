/*
 * Searches around the character for the nearest pick-up, turns its resources into processors and
 * keeps those in stacks keyed by resource. Expiry has no timer: it is noticed when AddResource
 * meets a full stack or GetResource reads a kind. Clearing an effect can call back into the
 * collector, so a processor leaves its stack before its Clear runs. The search buffer is shared by
 * all collectors and holds nothing between searches.
 */
#include "game/characters/collector.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/diag/event_log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/collectibles/resource_processors.h"
#include "game/game/level_manager.h"

namespace game {

engine::Collider* Collector::collectibleColliders[Collector::BUFFER_SIZE] = {};

Collector::Collector(Character* owner) : character(owner) {}

Collector::~Collector() {
  // Effects undo themselves on the character; it is going away, so only drop them.
  for (auto& [res, stack] : collectibles) stack.clear();
}

int Collector::CollectibleLayerMask() {
  static const int mask = engine::LayerMask::GetMask({"Collectibles"});
  return mask;
}

void Collector::Collect() {
  if (!LevelManager::Instance || !character) return;
  engine::Vector3 pos = character->transform()->position();
  // With a Size of 0.5 the player reaches 2.0 units and others 1.5.
  float radius = character->Size() + (character->IsPlayer() ? 1.5f : 1.0f);
  // At most BUFFER_SIZE colliders come back, so in a denser spot "nearest" means nearest among
  // those returned.
  int n = engine::Physics::OverlapSphereNonAlloc(pos, radius, collectibleColliders, BUFFER_SIZE,
                                                 CollectibleLayerMask(), engine::QueryTriggerInteraction::Collide);
  engine::Collider* nearest = nullptr;
  float best = 0;
  for (int i = 0; i < n; ++i) {
    engine::Collider* c = collectibleColliders[i];
    if (!c) continue;
    // Squared distances sort like real ones and need no root; they run to the pick-up's origin,
    // not its surface.
    float d = (c->transform()->position() - pos).sqrMagnitude();
    if (!nearest || d < best) {
      nearest = c;
      best = d;
    }
  }
  for (int i = 0; i < n; ++i) collectibleColliders[i] = nullptr;  // no dangling pointers between frames
  if (!nearest) return;
  Collectible* pick = nearest->gameObject()->GetComponent<Collectible>();
  // Only the nearest candidate is tried per call; if it can't be taken, the next nearest is not
  // considered.
  if (!pick) return;
  const CollectibleParameter* p = pick->Parameters();
  if (p && p->isOnlyPlayer && !character->IsPlayer()) return;
  if (p)
    for (const CollectibleResource& r : p->containedResourses) {
      AddResource(r);  // a refused resource is wasted; the pick-up goes anyway
      if (engine::EventLog::IsOpen())
        engine::EventLog::Emit("pickup", {{"character", character->gameObject()->name},
                                          {"kind", std::string(CollectibleTypeName(r.collectibleType))},
                                          {"amount", r.amount}});
    }
  pick->GetCollected(this);
}

size_t Collector::HeldEffects() const {
  size_t n = 0;
  for (const auto& [resource, stack] : collectibles) n += stack.size();
  return n;
}

Collector::Stack& Collector::GetProcessors(const CollectibleResource& resource) { return collectibles[resource]; }

bool Collector::IsFullStack(const CollectibleResource& resource) {
  Stack& s = GetProcessors(resource);
  // A maxStack of zero or less means no limit. A full stack therefore holds at least one entry,
  // which AddResource relies on when it calls back().
  return resource.maxStack > 0 && static_cast<int>(s.size()) >= resource.maxStack;
}

bool Collector::AddResource(const CollectibleResource& resource) {
  Stack& s = GetProcessors(resource);
  if (IsFullStack(resource)) {
    CollectibleResourceProcessor* top = s.back().get();
    if (!top->IsAvailable()) {
      // As built: the expired effect is dropped without being cleared, and this pick-up gives nothing.
      s.pop_back();
      return false;
    }
    // The effect that ends later wins. One of 10 seconds taken at 100 ends at 110: a 5 second one
    // at 103 would end at 108 and is refused, but at 106 it would end at 111 and replaces it. A
    // negative running time marks a lasting effect, which is kept.
    float runningEnd = top->Resource().effectiveTime + top->TimeCollected();
    float newEnd = resource.effectiveTime + engine::Time::time();
    if (runningEnd > newEnd || top->Resource().effectiveTime < 0) return false;
    std::unique_ptr<CollectibleResourceProcessor> old = std::move(s.back());
    s.pop_back();
    old->Clear();
  }
  // Checked again because the Clear above may have changed this stack.
  if (IsFullStack(resource)) return false;
  auto processor = CollectibleResourceProcessorFactory::GetProcessor(resource, this);
  // The processor may have touched the map (stealth adds its own resource); look the stack up again.
  GetProcessors(resource).push_back(std::move(processor));
  return true;
}

float Collector::GetResource(CollectibleType type) {
  float sum = 0;
  for (auto& [res, stack] : collectibles) {
    if (res.collectibleType != type) continue;
    while (!stack.empty() && !stack.back()->IsAvailable()) {
      std::unique_ptr<CollectibleResourceProcessor> old = std::move(stack.back());
      stack.pop_back();
      old->Clear();
    }
    // The newest entry's amount stands for the whole stack: amount 2 with three entries adds 6.
    if (!stack.empty()) sum += stack.back()->Resource().amount * static_cast<float>(stack.size());
  }
  return sum;
}

void Collector::ClearStack(Stack& s) {
  // Taken out first: a clearing effect may reach back into this collector.
  Stack taken = std::move(s);
  s.clear();
  // Effects are undone newest first, the reverse of the order they were added.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) (*it)->Clear();
}

bool Collector::RemoveResource(const CollectibleResource& resource) {
  auto it = collectibles.find(resource);
  if (it == collectibles.end()) return false;
  // The emptied stack stays in the map, so removing the same resource again still answers true.
  ClearStack(it->second);
  return true;
}

bool Collector::RemoveResource(CollectibleType type) {
  // Keys are copied first, since clearing an effect may insert into the map and invalidate its
  // iterators.
  std::vector<CollectibleResource> kinds;
  for (auto& [res, stack] : collectibles)
    if (res.collectibleType == type) kinds.push_back(res);
  for (auto& r : kinds) RemoveResource(r);
  return true;
}

void Collector::Reset() {
  std::vector<CollectibleResource> all;
  for (auto& [res, stack] : collectibles) all.push_back(res);
  for (auto& r : all) RemoveResource(r);
  collectibles.clear();
}

void Collector::SetResource(CollectibleType type, float amount) {
  RemoveResource(type);
  if (amount == 0) return;
  // Stored without the factory, as a plain base processor.
  CollectibleResource r(type, amount, -1.0f, 1);
  GetProcessors(r).push_back(std::make_unique<CollectibleResourceProcessor>(r, this));
}

void Collector::HoldProtection() {
  ++protectionCount;
  if (character) character->SetCanDie(false);
}

void Collector::ReleaseProtection() {
  // Two holds need two releases: the first leaves 1 and the character stays undying. The count
  // stops at zero, so a surplus release can't cancel out a later hold.
  if (protectionCount > 0) --protectionCount;
  if (protectionCount == 0 && character) character->SetCanDie(true);
}

}  // namespace game
