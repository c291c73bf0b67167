/*
 * Creates and reuses characters and pick-ups from prefab templates, and registers the storage
 * object that offers break effects. Characters chosen by role come from the engine pool, while the
 * overload without a role gives the persistent player, or else a listed spare or a new one. A
 * returned collectible is deactivated and listed under its parameter, and a later request looks
 * there before building one. A template's parameter is read from a built object, so searches
 * instantiate candidates in list order and destroy those that do not match.
 */
#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/characters/character.h"
#include "game/collectibles/collectible.h"
#include "game/game/characters_container.h"
#include "game/game/collectible_container.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/game/template_storage.h"

namespace game {

// ---- template storage ----

TemplateStorage* TemplateStorage::Instance = nullptr;

void TemplateStorage::Awake() { Instance = this; }
// Clears Instance only if it still points here, so destroying an older storage leaves a newer one
// registered.
void TemplateStorage::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

const engine::Prefab* TemplateStorage::FXObjectBreak() const {
  if (fxObjectsBreak.empty()) return nullptr;
  return fxObjectsBreak[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(fxObjectsBreak.size())))];
}

// ---- characters ----

CharactersContainer::CharactersContainer(const std::vector<const engine::Prefab*>& templates) : templates_(templates) {
  // templates_ refers to the caller's vector, which must outlive this container. Each early return
  // leaves player_ unset, so player() then has no character to give.
  if (templates_.empty() || !templates_.front()) {
    engine::Log::Error("CharactersContainer: no character template is configured");
    return;
  }
  engine::GameObject* go = engine::Instantiate(templates_.front());
  Character* c = go ? go->GetComponent<Character>() : nullptr;
  if (!c) {
    engine::Log::Error("CharactersContainer: the first character template has no Character");
    return;
  }
  go->name = "PersistentPlayer";
  c->SetPlayer(true);
  go->SetActive(false);
  player_ = c;
}

Character* CharactersContainer::SpawnCharacter() const {
  if (templates_.empty()) return nullptr;
  engine::GameObject* go = engine::Instantiate(templates_.front());
  return go ? go->GetComponent<Character>() : nullptr;
}

const engine::Prefab* CharactersContainer::GetTemplate(Role role, int& templateIndex, bool isPlayer) const {
  int n = static_cast<int>(templates_.size());
  switch (role) {
    case Role::Human:
    case Role::Sword:
    case Role::Hunter:
    case Role::Bat: templateIndex = 0; break;
    case Role::Monster: {
      int d = GameManager::Instance ? GameManager::Instance->GetDataLevel().displayLevel : 1;
      // Early levels use fixed templates from the end of the list: with 6 templates, level 1 takes
      // index 5 and level 2 takes index 4. Levels 3 to 10 draw from the last four, 2 to 5, and
      // later levels from the whole list. The clamps keep the index from going below 0 when the
      // list is short.
      if (d <= 2)
        templateIndex = std::clamp(n - d, 0, std::max(n - 1, 0));
      else if (d <= 10)
        templateIndex = engine::Random::Range(std::max(n - 4, 0), n);
      else
        templateIndex = engine::Random::Range(0, n);
      break;
    }
    // Roles without a case above are rejected here rather than given a default template.
    default: throw std::out_of_range("role");
  }
  // Only the player's index is stored on the level; GetCharacter writes each character's own.
  if (isPlayer && LevelManager::Instance) LevelManager::Instance->characterTemplateIndex = templateIndex;
  return n > 0 ? templates_[static_cast<size_t>(templateIndex)] : nullptr;
}

Character* CharactersContainer::GetCharacter(Role role, bool isPlayer) const {
  int index = 0;
  const engine::Prefab* t = GetTemplate(role, index, isPlayer);
  engine::GameObject* go = engine::Pool::Spawn(t, true);
  Character* c = go ? go->GetComponent<Character>() : nullptr;
  if (!c) {
    engine::Log::Error("CharactersContainer: a character template has no Character");
    return nullptr;
  }
  c->SetPlayer(isPlayer);
  go->transform()->SetParent(nullptr);
  c->templateIndex = index;
  return c;
}

Character* CharactersContainer::GetCharacter(bool isPlayer) {
  if (isPlayer) return player_.Get();
  // Entries whose character has since been destroyed are popped and skipped.
  while (!availableCharacters.empty()) {
    Character* c = availableCharacters.back().Get();
    availableCharacters.pop_back();
    if (c) return c;
  }
  return SpawnCharacter();
}

void CharactersContainer::ReturnCharacter(Character* character) const {
  if (character) engine::Object::Destroy(character->gameObject());
}

// ---- collectibles ----

const CollectibleParameter* CollectibleContainer::Canonical(const CollectibleParameter* p) const {
  // Stacks are keyed by parameter equality, not by the asset's address.
  for (auto& [key, list] : availableCollectible)
    if (key == p || (key && p && *key == *p)) return key;
  // An unknown parameter stands as its own key, which ReturnCollectible then adds to the map.
  return p;
}

Collectible* CollectibleContainer::GetCollectible(const CollectibleParameter* parameter, bool isActive) {
  Collectible* c = nullptr;
  auto it = availableCollectible.find(Canonical(parameter));
  if (it != availableCollectible.end()) {
    // Takes the latest return first and drops handles that no longer resolve.
    while (!it->second.empty() && !c) {
      c = it->second.back().Get();
      it->second.pop_back();
    }
  }
  if (!c) c = SpawnCollectible(parameter);
  if (c) c->gameObject()->SetActive(isActive);
  return c;
}

void CollectibleContainer::ReturnCollectible(Collectible* collectible) {
  if (!collectible) return;
  collectible->gameObject()->SetActive(false);
  auto& list = availableCollectible[Canonical(collectible->GetParameter())];
  // A second return of the same pick-up must not list it twice, or two requests would share one
  // object.
  for (auto& r : list)
    if (r.Get() == collectible) return;
  list.emplace_back(collectible);
}

Collectible* CollectibleContainer::SpawnCollectible(const CollectibleParameter* parameter) {
  for (size_t i = 0; i < templates_.size(); ++i) {
    if (!templates_[i]) continue;
    // Read the template's parameter from a throw-away build would be costly; templates carry
    // their parameter in content, so build once and compare.
    engine::GameObject* go = engine::Instantiate(templates_[i]);
    Collectible* c = go ? go->GetComponent<Collectible>() : nullptr;
    // Matches on the same address or equal contents; two null parameters match as well.
    bool match = c && (c->GetParameter() == parameter ||
                       (c->GetParameter() && parameter && *c->GetParameter() == *parameter));
    if (!match) {
      if (go) engine::Runtime::Current()->DestroyImmediate(go);
      continue;
    }
    if (i == 1) {
      // As the game always did: a match at position 1 makes a copy of template 0 instead.
      engine::Runtime::Current()->DestroyImmediate(go);
      go = engine::Instantiate(templates_[0]);
      c = go ? go->GetComponent<Collectible>() : nullptr;
      if (!c) return nullptr;
    }
    if (TemplateStorage::Instance) go->transform()->SetParent(TemplateStorage::Instance->transform(), false);
    // Handed over inactive; GetCollectible then applies the state its caller asked for.
    go->SetActive(false);
    return c;
  }
  // Bad content must not take the level down: the caller leaves an empty slot.
  engine::Log::Error("CollectibleContainer: no collectible template for parameter " +
                     (parameter ? parameter->Text() : std::string("none")));
  return nullptr;
}

const CollectibleParameter* CollectibleContainer::ParameterFor(CollectibleType kind) {
  auto found = parameterByKind_.find(kind);
  if (found != parameterByKind_.end()) return found->second;
  const CollectibleParameter* result = nullptr;
  for (const engine::Prefab* t : templates_) {
    if (!t) continue;
    engine::GameObject* go = engine::Instantiate(t);
    Collectible* c = go ? go->GetComponent<Collectible>() : nullptr;
    const CollectibleParameter* p = c ? c->GetParameter() : nullptr;
    if (go) engine::Runtime::Current()->DestroyImmediate(go);
    if (p && !p->containedResourses.empty() && p->containedResourses[0].collectibleType == kind) {
      result = p;
      break;
    }
  }
  // A null result is cached too, so a kind that no template offers is searched for once, even if
  // templates are added later.
  parameterByKind_[kind] = result;
  return result;
}

size_t CollectibleContainer::AvailableCount(const CollectibleParameter* parameter) const {
  auto it = availableCollectible.find(Canonical(parameter));
  if (it == availableCollectible.end()) return 0;
  size_t n = 0;
  // The comparison adds 1 for a live handle and 0 for a destroyed one.
  for (auto& r : it->second) n += r.Get() != nullptr;
  return n;
}

}  // namespace game
